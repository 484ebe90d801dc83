#include "config/NameOrder.h"

#include "formats/CodePage.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>

namespace vorn {

namespace {

// The languages whose collation orders ASCII text as the root collation does: their tailorings
// (ñ, ą, ß, ...) and script orders (Cyrillic, Greek, kana before or after Latin) leave ASCII
// alone. Others reorder ASCII letters (Danish "aa", Czech "ch", Lithuanian "y", Turkish "I") or
// put upper case first. A test compares each with ICU itself.
constexpr std::array kAsciiAsRoot = {
    QLocale::English,   QLocale::German,     QLocale::French,  QLocale::Italian,
    QLocale::Dutch,     QLocale::Portuguese, QLocale::Spanish, QLocale::Russian,
    QLocale::Ukrainian, QLocale::Polish,     QLocale::Greek,   QLocale::Japanese,
    QLocale::Chinese,   QLocale::Korean,     QLocale::Arabic,  QLocale::Hebrew,
};

struct TNameCollation
{
    explicit TNameCollation(const QLocale& locale)
        : collator(locale), asciiAsRoot(std::find(kAsciiAsRoot.begin(), kAsciiAsRoot.end(),
                                                  locale.language()) != kAsciiAsRoot.end())
    {
        collator.setCaseSensitivity(Qt::CaseSensitive);
    }
    QCollator collator; // opens the ICU collator at its first comparison
    bool asciiAsRoot;
};

TNameCollation& NameCollation()
{
    thread_local TNameCollation collation = [] {
        // The C locale would compare code points ("Bob" before "alice"); the desktop sorts words.
        const QLocale system;
        return TNameCollation(system.language() == QLocale::C ? QLocale(QLocale::English) : system);
    }();
    return collation;
}

// The root collation's first level for ASCII: 0 for the characters it ignores (the controls
// other than tab to carriage return), then whitespace, punctuation and symbols, digits, and each
// letter with its two cases. Third level: upper case after lower case.
constexpr std::array<unsigned char, 128> kAsciiPrimary = [] {
    std::array<unsigned char, 128> primary{};
    const char* const order = "\t\n\v\f\r _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789";
    unsigned char weight = 1;
    for (const char* c = order; *c != '\0'; ++c)
        primary[static_cast<unsigned char>(*c)] = weight++;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        primary[static_cast<unsigned char>(letter)] = weight;
        primary[static_cast<unsigned char>(letter - 'a' + 'A')] = weight++;
    }
    return primary;
}();

bool IsAscii(QByteArrayView name)
{
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What the root collation says of two ASCII names: the first levels of their characters in turn,
// then, where those are all alike, their cases.
int CompareAscii(QByteArrayView a, QByteArrayView b)
{
    // As QCollator has it: the empty name before every other, even one of ignored characters.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
    int caseOrder = 0;
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        while (i < a.size() && kAsciiPrimary[static_cast<unsigned char>(a[i])] == 0)
            ++i;
        while (j < b.size() && kAsciiPrimary[static_cast<unsigned char>(b[j])] == 0)
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() ? (j == b.size() ? caseOrder : -1) : 1;
        const unsigned char pa = kAsciiPrimary[static_cast<unsigned char>(a[i])];
        const unsigned char pb = kAsciiPrimary[static_cast<unsigned char>(b[j])];
        if (pa != pb)
            return pa < pb ? -1 : 1;
        if (caseOrder == 0 && a[i] != b[j])
            caseOrder = a[i] >= 'a' ? -1 : 1; // the same letter in two cases
        ++i;
        ++j;
    }
}

int CompareBytes(const QByteArray& a, const QByteArray& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareNames(const QByteArray& a, const QByteArray& b)
{
    TNameCollation& collation = NameCollation();
    const int byLocale = collation.asciiAsRoot && IsAscii(a) && IsAscii(b)
                             ? CompareAscii(a, b)
                             : collation.collator.compare(ToDisplay(a), ToDisplay(b));
    if (byLocale != 0)
        return byLocale;
    return CompareBytes(a, b);
}

std::vector<qsizetype> NameOrderOf(const QList<QByteArray>& names)
{
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    TNameCollation& collation = NameCollation();
    if (collation.asciiAsRoot && std::all_of(names.begin(), names.end(), IsAscii)) {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return CompareNames(names[a], names[b]) < 0;
        });
        return order;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(names.size()));
    for (const QByteArray& name : names)
        keys.push_back(collation.collator.sortKey(ToDisplay(name)));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byLocale = keys[size_t(a)].compare(keys[size_t(b)]);
        if (byLocale != 0)
            return byLocale < 0;
        return CompareBytes(names[a], names[b]) < 0;
    });
    return order;
}

std::optional<int> CompareAsciiAsRoot(const QLocale& locale, QByteArrayView a, QByteArrayView b)
{
    if (!TNameCollation(locale).asciiAsRoot || !IsAscii(a) || !IsAscii(b))
        return std::nullopt;
    return CompareAscii(a, b);
}

} // namespace vorn
