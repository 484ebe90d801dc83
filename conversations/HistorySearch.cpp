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

namespace {

// The matches of the paragraphs of a log, each of which may come in pieces: a piece is searched
// with the end of the text before it (a match may span the two, and the excerpt wants what came
// before), from past the last match.
class TParagraphSearch
{
    static constexpr qsizetype kHeaderChars = 64; // longer than any conversation's header

public:
    TParagraphSearch(const THistorySearchQuery& query,
                     const std::function<void(THistoryMatch&&)>& found)
        : matchCase_(query.matchCase), found_(found)
    {
        needle_ = query.text;
        if (!matchCase_)
            FoldCase(query.text, needle_);
    }

    // The next bytes fed begin at this byte of the file.
    void ChunkAt(qint64 at) { chunk_ = at; }
    void Piece(QStringView piece) { Search(piece, false); }
    void End(QStringView rest)
    {
        Search(rest, true);
        ++paragraph_;
        began_ = chunk_; // the next paragraph begins in the chunk being read, or later
        carry_.clear();
        head_.clear();
        base_ = 0;
        next_ = 0;
    }

private:
    void Search(QStringView piece, bool ends)
    {
        const qsizetype length = needle_.size();
        QStringView line = piece;
        if (!carry_.isEmpty()) {
            joined_ = carry_;
            joined_ += piece;
            line = joined_;
        }
        const qsizetype start = base_ - carry_.size(); // where the line is in the paragraph
        // A header is a short paragraph; one that came in pieces is put together to be seen.
        const bool short_ = base_ + piece.size() <= kHeaderChars;
        if (short_ && base_ > 0)
            head_ += piece;
        if (ends && short_) {
            const QStringView whole = base_ == 0 ? piece : QStringView(head_);
            if (whole.startsWith(QLatin1Char('-'))) {
                if (QString header = ConversationHeaderStamp(whole); !header.isEmpty()) {
                    stamp_ = std::move(header);
                    header_ = paragraph_;
                }
            }
        }
        if (line.size() >= length) {
            QStringView haystack = line;
            if (!matchCase_) {
                FoldCase(line, folded_);
                haystack = folded_;
            }
            for (qsizetype at = haystack.indexOf(needle_, std::max<qsizetype>(next_ - start, 0));
                 at >= 0; at = haystack.indexOf(needle_, at + length)) {
                THistoryMatch match;
                match.at = {paragraph_,           int(start + at), int(length),
                            paragraph_ - header_, stamp_,          began_};
                match.stamp = stamp_;
                Excerpt(line, at, length, match);
                found_(std::move(match));
                next_ = start + at + length;
            }
        }
        if (!ends) {
            if (base_ == 0 && short_)
                head_ = piece.toString();
            carry_ = line.right(std::max(length - 1, kExcerptBefore)).toString();
            base_ += piece.size();
        }
    }

    const bool matchCase_;
    const std::function<void(THistoryMatch&&)>& found_;
    QString needle_;
    QString folded_;
    QString joined_;
    QString carry_;
    QString head_; // the pieces of a paragraph that may still be a header
    QString stamp_;
    int paragraph_ = 0;
    int header_ = 0; // the paragraph of the last header seen (0 before any)
    qint64 chunk_ = 0;
    qint64 began_ = 0;   // at or before the current paragraph's first byte
    qsizetype base_ = 0; // the paragraph's characters in the pieces before
    qsizetype next_ = 0; // where the next match may begin in the paragraph
};

} // namespace

TLogSearchEnd SearchLogText(QIODevice& device, const THistorySearchQuery& query,
                            const std::stop_token& stop,
                            const std::function<void(THistoryMatch&&)>& found, qsizetype chunkBytes,
                            qsizetype pieceChars)
{
    if (query.text.isEmpty())
        return TLogSearchEnd::Searched;
    TParagraphSearch search(query, found);
    TRtfTextStream text([&search](QStringView rest) { search.End(rest); }, pieceChars,
                        [&search](QStringView piece) { search.Piece(piece); });
    std::vector<char> buffer(static_cast<std::size_t>(chunkBytes));
    qint64 fed = 0;
    for (;;) {
        if (stop.stop_requested())
            return TLogSearchEnd::Stopped;
        const qint64 read = device.read(buffer.data(), chunkBytes);
        if (read < 0)
            return TLogSearchEnd::ReadFailed;
        if (read == 0)
            break;
        search.ChunkAt(fed);
        text.Feed(QByteArrayView(buffer.data(), qsizetype(read)));
        fed += read;
    }
    text.Finish();
    return TLogSearchEnd::Searched;
}

} // namespace vorn
