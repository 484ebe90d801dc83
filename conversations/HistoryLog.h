#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <stdexcept>

namespace vorn {

// History logs: one RTF file per user in the history folder, named after the user.
//
// File names. A user name comes from the gateway, so it is mapped into a name that always stays
// a plain file inside the folder, reversibly, with every other name left as it is:
//   - each byte of the name is shown as its Windows-1252 character (ToDisplay), except
//   - "%XX" (the byte in two upper-case hexadecimal digits) for the bytes that no file name
//     should hold: the control bytes 00-1F and 7F, the five 1252 bytes that are C1 controls
//     (81 8D 8F 90 9D), the separators / and \, the characters < > : " | ? * that Windows
//     refuses, and % itself;
//   - a leading '.' becomes %2E, so "." and ".." are no names and no log is a hidden file
//     (the temporaries below are hidden: they can never be taken for a log);
//   - a trailing '.' or blank becomes %2E or %20, which Windows would silently drop;
//   - the empty name becomes "%";
//   - a name whose file name would be longer than kHistoryNameBytes bytes (UTF-8) is cut into
//     parts of at most that length: every part but the last is a folder named part + "%+"
//     (a suffix no file name of the rules above can have), the last is the log, and a part
//     that would begin with '.' begins with %2E. A gateway may send a name of any length;
//     one file name holds at most 255 bytes, less the hidden temporary's additions.
// HistoryUserName is the inverse, taking the path relative to the folder ('/' between parts);
// it accepts only names HistoryFileName gives, so a file name it maps to a user maps back to
// that very file.
inline constexpr qsizetype kHistoryNameBytes = 200;
QString HistoryFileName(QByteArrayView user);
std::optional<QByteArray> HistoryUserName(QStringView fileName);

// Creates the history folder, and the folders above it, when missing (for the owner alone); a
// failure is only warned of (each log write reports its own).
void MakeHistoryFolder(const QString& folder);

// Every file in the history folder, the logs of long names in their part folders included, as
// paths relative to the folder.
QStringList HistoryLogFiles(const QString& folder);

// Whether a file name in the history folder or a part folder is the hidden temporary of one of
// its logs (see AddConversation): "." + the log's name + "." + six letters or digits. No log's
// name begins with '.' (see above), so no log ever is one.
bool IsHistoryTemporary(QStringView fileName);

// Removes the temporaries that writes cut off by a kill left in the history folder and its part
// folders; the next write of a log takes only its own, and a log not written again would keep
// them for ever. Only while no log is being written: at start, with the single-instance lock.
void RemoveHistoryTemporaries(const QString& folder);

// After the log at path was deleted: removes the part folders above it that are left empty.
void RemoveEmptyLogFolders(const QString& folder, const QString& path);

// The log of a user in folder: an existing file whose name equals the user's file name without
// regard to letter case (the exact name first), as on the case-blind file system the logs come
// from; else the path a new log gets.
QString HistoryFilePath(const QString& folder, QByteArrayView user);

// Raised when a log cannot be read or written; what() names the file.
class EHistoryError : public std::runtime_error
{
public:
    EHistoryError(const QString& message, QString path);
    QString path() const { return path_; }

private:
    QString path_;
};

// Adds a conversation (a document from WriteRtf, in the history log's line structure) to the log
// at path. Without a log the file becomes the conversation unchanged; otherwise it becomes the
// log without its closing brace, the line "\par ", and the conversation's body (see
// AppendRtfConversation). A log whose end is not the closing brace alone on its line (other
// writers put "\par }" there, or a NUL after it) has the brace moved onto a line of its own
// first, so that nothing of its last paragraph is dropped.
//
// The new file is written whole beside the log under a hidden temporary name, flushed to disk
// and renamed over it (the folder flushed too), so a kill at any moment or a full disk leaves
// the old or the new log, whole. A failure throws EHistoryError and leaves the log as it was.
void AddConversation(const QString& path, const QByteArray& conversation);

// The log made ready for AddConversation's append step (see there).
QByteArray CloseLastLine(QByteArray history);

} // namespace vorn
