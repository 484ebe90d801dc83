#pragma once

#include <QByteArray>
#include <QFileInfo>

namespace vorn {

// Replaces target with content so that a crash, a kill or a full disk leaves either the old or
// the new file whole: a temporary ".<name>.XXXXXX" beside it is written, flushed to the disk and
// renamed over it. The new file keeps the old one's permissions (a first file gets 0666 less the
// umask). Returns 0, or the errno of the failing step; the temporary is then removed.
int ReplaceFileAtomically(const QFileInfo& target, const QByteArray& content);

// Flushes a folder, so a rename in it is on the disk too. False when that failed.
bool SyncFolder(const QString& folder);

// Removes temporaries of target that a kill left behind.
void RemoveStaleTemporaries(const QFileInfo& target);

// Whether a file name has the form of such a temporary (of any target).
bool IsReplacementTemporary(const QString& fileName);

} // namespace vorn
