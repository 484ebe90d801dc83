#include "conversations/Links.h"

#include <array>

namespace vorn {
namespace {

bool EndsAddress(QChar c)
{
    const char16_t u = c.unicode();
    return c.isSpace() || c.category() == QChar::Other_Control || u == u'<' || u == u'>' ||
           u == u'"' || u == u'`' || u == u'\u2028' || u == u'\u2029';
}

bool TrailingPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'!':
    case u'?':
    case u'\'':
    case u'*':
    case u'\u2026':
        return true;
    default:
        return false;
    }
}

struct TPair
{
    char16_t open;
    char16_t close;
};
constexpr std::array<TPair, 3> kPairs = {{{u'(', u')'}, {u'[', u']'}, {u'{', u'}'}}};

// The scheme's length when an address starts at i, else 0.
qsizetype SchemeAt(QStringView text, qsizetype i)
{
    // Glued to a Latin word ("xhttp://") it is no address; after Japanese text with no blank
    // between, it is.
    if (i > 0 && text[i - 1].unicode() < 0x80 &&
        (text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_')))
        return 0;
    for (const QLatin1StringView scheme :
         {QLatin1StringView("https://"), QLatin1StringView("http://")}) {
        if (text.sliced(i).startsWith(scheme, Qt::CaseInsensitive))
            return scheme.size();
    }
    return 0;
}

// Where the address that begins at start ends: its run of address characters, less what
// closes the sentence around it.
qsizetype AddressEnd(QStringView text, qsizetype start)
{
    qsizetype end = start;
    std::array<qsizetype, kPairs.size()> opened{};
    std::array<qsizetype, kPairs.size()> closed{};
    for (; end < text.size() && !EndsAddress(text[end]); ++end) {
        for (std::size_t p = 0; p < kPairs.size(); ++p) {
            opened[p] += text[end] == kPairs[p].open ? 1 : 0;
            closed[p] += text[end] == kPairs[p].close ? 1 : 0;
        }
    }
    while (end > start) {
        const QChar last = text[end - 1];
        if (TrailingPunctuation(last)) {
            --end;
            continue;
        }
        bool unbalanced = false;
        for (std::size_t p = 0; p < kPairs.size(); ++p) {
            if (last == kPairs[p].close && closed[p] > opened[p]) {
                --closed[p];
                unbalanced = true;
            }
        }
        if (!unbalanced)
            break;
        --end;
    }
    return end;
}

} // namespace

QList<TLink> FindLinks(QStringView text)
{
    QList<TLink> links;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype scheme = SchemeAt(text, i);
        if (scheme == 0) {
            ++i;
            continue;
        }
        const qsizetype end = AddressEnd(text, i);
        const QStringView address = text.sliced(i, end - i);
        // Tolerant: what a browser's address bar takes, {} and | included, encoded.
        QUrl target(address.toString(), QUrl::TolerantMode);
        if (end - i > scheme && target.isValid() && !target.host().isEmpty())
            links.append({i, end - i, std::move(target)});
        i = std::max(end, i + scheme);
    }
    return links;
}

} // namespace vorn
