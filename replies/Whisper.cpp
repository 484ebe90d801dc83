/*
 * Splits a whisper line by fixed positions around the first blank-and-quote.
 */
#include "replies/Whisper.h"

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
    // For 1004 WHISPER Bob 0010 "hi" the blank is at 21, so the name has 21 - 5 - 13 = 3
    // characters; the text starts at 23 and has 26 - 23 - 1 = 2.
    const qsizetype nameLength = blank - kFlagsAhead - kNameStart;
    const qsizetype textStart = blank + 2;
    const qsizetype textLength = line.size() - textStart - 1;
    if (blank < 0 || nameLength < 1 || textLength < 0)
        return std::nullopt;
    w.user = line.mid(kNameStart, nameLength);
    w.text = line.mid(textStart, textLength);
    return w;
}

} // namespace vorn
