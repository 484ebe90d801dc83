#pragma once

#include "formats/RtfDocument.h"

#include <QList>
#include <QString>

class QIODevice;

namespace vorn {

// How many whispers of the earlier conversations a new chat window shows.
inline constexpr int kScrollbackWhispers = 20;

// One thing of a history log as a chat window shows it again: a conversation's header, a
// whisper (its speaker line "name (stamp)" and its text), or a line the window wrote of its
// own ("Not connected!").
struct TLoggedEntry
{
    enum class Kind
    {
        Header,
        Whisper,
        Notice
    };
    Kind kind = Kind::Whisper;
    QString line;      // the header, the speaker line, or the notice
    QString text;      // a whisper's text, its breaks as U+2028
    bool sent = false; // a whisper's text is in the sent colour (an empty one has none)

    friend bool operator==(const TLoggedEntry&, const TLoggedEntry&) = default;
};

// The entries of a history log's paragraphs: each conversation is its header (15 dashes, the
// stamp, 15 dashes), then for a whisper a bold speaker line and its text indented, in the
// received or the sent colour of the log's own table. Empty paragraphs are nothing; an
// indented paragraph with no speaker line before it is a whisper's text whose speaker was not
// read, and is left out.
QList<TLoggedEntry> LoggedEntries(const TRtfDocument& document);

// The last count whispers of entries, with the header of the conversation the first of them
// began (when it is among entries) and what stands between them.
QList<TLoggedEntry> LastWhispers(const QList<TLoggedEntry>& entries, int count);

// The end of the log in device (open for reading, random access): LastWhispers(count) of its
// entries. Only the end is read, in chunks from the end backwards, each twice the last, until
// count + 1 whispers or the start of the log are in; the log's tables come from its start. Our
// logs hold one paragraph a line, so reading starts just after a \par. A log that cannot be
// read or is not rich text gives nothing.
QList<TLoggedEntry> ReadLastWhispers(QIODevice& device, int count, qint64 firstChunk = 16384);
QList<TLoggedEntry> ReadLastWhispers(const QString& path, int count);

} // namespace vorn
