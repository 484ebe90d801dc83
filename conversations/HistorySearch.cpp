#include "conversations/HistorySearch.h"

#include "conversations/ChatStamp.h"
#include "formats/RtfTextStream.h"

#include <QIODevice>
#include <QStringMatcher>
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

} // namespace

TLogSearchEnd SearchLogText(QIODevice& device, const THistorySearchQuery& query,
                            const std::stop_token& stop,
                            const std::function<void(THistoryMatch&&)>& found, qsizetype chunkBytes)
{
    if (query.text.isEmpty())
        return TLogSearchEnd::Searched;
    const QStringMatcher matcher(query.text,
                                 query.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    const qsizetype length = query.text.size();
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
        for (qsizetype at = matcher.indexIn(line); at >= 0;
             at = matcher.indexIn(line, at + length)) {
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
