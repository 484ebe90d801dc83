/*
 * Handles whispers in both directions. Incoming event lines are cut by position into user and
 * text, and replies to our own whispers are searched for a reason of non-delivery. Outgoing text
 * becomes "/w" command lines within a byte limit. The functions keep no state between calls.
 */
#include "replies/Whisper.h"

#include "config/WireText.h"
#include "replies/Whois.h"

#include <algorithm>

namespace vorn {
namespace {
constexpr qsizetype kNameStart = 13; // after "1004 WHISPER "
constexpr qsizetype kFlagsAhead = 5; // the blank and four flags between the name and " \""
} // namespace

std::optional<TWhisper> ParseWhisper(const QByteArray& line)
{
    TWhisper w;
    if (line.startsWith("1010 WHISPER"))
        w.kind = WhisperKind::Sent;
    else if (line.startsWith("1004 WHISPER"))
        w.kind = WhisperKind::Received;
    else
        return std::nullopt;

    const qsizetype blank = line.indexOf(" \""); // counted from 0
    // In `1004 WHISPER joe 0010 "hi"` the blank-and-quote is at 21, so the name has 21 - 5 - 13 =
    // 3 characters; the text starts at 23 and, with 26 characters in the line, has 2.
    const qsizetype nameLength = blank - kFlagsAhead - kNameStart;
    const qsizetype textStart = blank + 2;
    const qsizetype textLength = line.size() - textStart - 1;
    if (blank < 0 || nameLength < 1 || textLength < 0)
        return std::nullopt;
    w.user = line.mid(kNameStart, nameLength);
    w.text = line.mid(textStart, textLength);
    return w;
}

std::optional<QByteArray> WhisperFailure(const QByteArray& line, TDialect dialect)
{
    std::optional<QByteArray> error = QuotedReply(line, "1019 ERROR \"");
    if (error && *error == "That user is not logged on.")
        return error;
    // The error above counts in either dialect; the reasons below only from PvPGN.
    if (dialect != TDialect::Pvpgn)
        return std::nullopt;
    if (error &&
        (*error == "Your message quota has been exceeded!" ||
         *error == "Your line length quota has been exceeded!" || error->contains(" too quickly ")))
        return error;
    std::optional<QByteArray> info = QuotedReply(line, "1018 INFO \"");
    if (info && info->contains(" is unavailable (") && info->endsWith(')'))
        return info;
    return std::nullopt;
}

QList<QByteArray> SplitWhisper(const QByteArray& user, const QByteArray& text, int maxLine)
{
    const QByteArray prefix = "/w " + user + ' ';
    QList<QByteArray> lines;
    if (text.isEmpty())
        return lines;
    // Room for at least one character, whatever the name's length.
    const qsizetype room = std::max<qsizetype>(1, maxLine - prefix.size());
    if (text.size() <= room)
        return {prefix + text};
    qsizetype at = 0;
    // User "joe" and maxLine 12 leave a room of 5, so "hello big world" goes out as "hello", "big"
    // and "world". Every pass moves on by at least one byte, so the loop ends. A text of nothing
    // but blanks that is longer than the room gives no lines.
    while (at < text.size()) {
        while (at < text.size() && text.at(at) == ' ')
            ++at;
        if (at >= text.size())
            break;
        qsizetype end = std::min(text.size(), at + room);
        if (end < text.size() && text.at(end) != ' ') {
            // The search can run back past this part's start or return -1; only a blank beyond at
            // is a usable cut.
            const qsizetype blank = text.lastIndexOf(' ', end - 1);
            // A word cut in two is cut between its characters, where the room holds one.
            if (blank > at)
                end = blank;
            else if (const qsizetype whole = WireCharacterBoundary(text, end); whole > at)
                end = whole;
        }
        // Where several blanks stood before the cut, some are still on the part's end.
        QByteArray part = text.mid(at, end - at);
        while (part.endsWith(' '))
            part.chop(1);
        lines.append(prefix + part);
        at = end;
    }
    return lines;
}

} // namespace vorn
