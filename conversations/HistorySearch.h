#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <stop_token>

class QIODevice;

namespace vorn {

struct THistorySearchQuery
{
    QString text;
    bool matchCase = false;
};

// Where a match is in a log as the history browser shows it: the paragraph (the text block,
// counted from 0) and the characters of the match in it; and, for a browser that reads a log a
// part at a time, the paragraph counted from its conversation's header (from the log's start
// before the first header), that conversation's stamp, and a byte of the file at or before the
// paragraph's start.
struct THistoryLogPosition
{
    int paragraph = 0;
    int offset = 0;
    int length = 0;
    int inConversation = 0;
    QString stamp;
    qint64 near = 0;

    // The same place: the rest only helps to find it.
    friend bool operator==(const THistoryLogPosition& a, const THistoryLogPosition& b)
    {
        return a.paragraph == b.paragraph && a.offset == b.offset && a.length == b.length;
    }
};

struct THistoryMatch
{
    THistoryLogPosition at;
    QString stamp;           // of the conversation the match is in; empty before the first header
    QString excerpt;         // the line, cut around the match when it is long
    qsizetype excerptAt = 0; // where the match begins in the excerpt
};

// The characters kept either side of a match in an excerpt.
inline constexpr qsizetype kExcerptBefore = 24;
inline constexpr qsizetype kExcerptAfter = 140;
inline constexpr qsizetype kSearchChunkBytes = qsizetype(256) * 1024;
inline constexpr qsizetype kSearchPieceChars = qsizetype(64) * 1024;

enum class TLogSearchEnd
{
    Searched,
    Stopped,   // stop was requested; the matches found so far were given
    ReadFailed // the device failed (its errorString says why); the matches before were given
};

// Searches the text of a log (as the browser shows it, not its rich-text markup) read from an
// open device in chunks, so that no log is ever held whole: every match, in the order of the
// log, goes to found, matches on one line not overlapping. The query is searched without regard
// to letter case unless matchCase; an empty one finds nothing. stop is looked at between chunks.
// A paragraph longer than pieceChars is searched a piece at a time, so that not even a log of
// one endless line is held whole.
TLogSearchEnd SearchLogText(QIODevice& device, const THistorySearchQuery& query,
                            const std::stop_token& stop,
                            const std::function<void(THistoryMatch&&)>& found,
                            qsizetype chunkBytes = kSearchChunkBytes,
                            qsizetype pieceChars = kSearchPieceChars);

} // namespace vorn
