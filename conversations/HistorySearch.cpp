#include "conversations/HistorySearch.h"

#include "conversations/ChatStamp.h"
#include "formats/RtfTextStream.h"

#include <QIODevice>
#include <vector>

namespace vorn {
namespace {

// The excerpt of a line around a match, with an ellipsis where it was cut.
void Excerpt(QStringView line, qsizetype at, qsizetype length, THistoryMatch& match)
{
    const qsizetype from = std::max<qsizetype>(at - kExcerptBefore, 0);
    const qsizetype to = std::min(line.size(), at + length + kExcerptAfter);
    match.excerpt.clear();
    if (from > 0)
        match.excerpt += QChar(u'\u2026');
    match.excerptAt = match.excerpt.size() + (at - from);
    match.excerpt += line.sliced(from, to - from);
    if (to < line.size())
        match.excerpt += QChar(u'\u2026');
}

// The line's characters case-folded one by one (the folding QString::compare uses without regard
// to case), into out: a character stays where it was, so a match's place holds in the line too.
void FoldCase(QStringView line, QString& out)
{
    out.resize(line.size());
    const char16_t* from = line.utf16();
    auto* to = reinterpret_cast<char16_t*>(out.data());
    const qsizetype size = line.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = from[i];
        if (c < 0x80) {
            to[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size &&
                   QChar::isLowSurrogate(from[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, from[i + 1]));
            to[i] = QChar::highSurrogate(folded);
            to[i + 1] = QChar::lowSurrogate(folded);
            ++i;
        } else {
            to[i] = static_cast<char16_t>(QChar::toCaseFolded(char32_t(c)));
        }
    }
}

} // namespace

TLogSearchEnd SearchLogText(QIODevice& device, const THistorySearchQuery& query,
                            const std::stop_token& stop,
                            const std::function<void(THistoryMatch&&)>& found, qsizetype chunkBytes)
{
    if (query.text.isEmpty())
        return TLogSearchEnd::Searched;
    QString needle = query.text;
    QString folded;
    if (!query.matchCase)
        FoldCase(query.text, needle);
    const qsizetype length = needle.size();
    int paragraph = 0;
    QString stamp;
    TRtfTextStream text([&](QStringView line) {
        const int number = paragraph++;
        if (line.startsWith(QLatin1Char('-'))) {
            if (QString header = ConversationHeaderStamp(line); !header.isEmpty())
                stamp = std::move(header);
        }
        if (line.size() < length)
            return;
        QStringView haystack = line;
        if (!query.matchCase) {
            FoldCase(line, folded);
            haystack = folded;
        }
        for (qsizetype at = haystack.indexOf(needle); at >= 0;
             at = haystack.indexOf(needle, at + length)) {
            THistoryMatch match;
            match.at = {number, int(at), int(length)};
            match.stamp = stamp;
            Excerpt(line, at, length, match);
            found(std::move(match));
        }
    });
    std::vector<char> buffer(static_cast<std::size_t>(chunkBytes));
    for (;;) {
        if (stop.stop_requested())
            return TLogSearchEnd::Stopped;
        const qint64 read = device.read(buffer.data(), chunkBytes);
        if (read < 0)
            return TLogSearchEnd::ReadFailed;
        if (read == 0)
            break;
        text.Feed(QByteArrayView(buffer.data(), qsizetype(read)));
    }
    text.Finish();
    return TLogSearchEnd::Searched;
}

} // namespace vorn
