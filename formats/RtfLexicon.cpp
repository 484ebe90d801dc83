/*
 * Maps the names of RTF control words to the RtfWord codes the readers switch on, and turns such
 * words, font charsets and troublesome characters into values for the text. The name table is
 * checked and indexed at compile time: kKeyedWords packs names into numbers, and kLetterRanges
 * gives the slice of the table for a first letter. FindRtfWord picks the slice by the name's first
 * letter and scans it by packed number. RtfWordCharacter, CodePageOfCharset and
 * SanitisedRtfCharacter are plain mappings without state, usable in any order.
 */
#include "formats/RtfLexicon.h"

#include <algorithm>
#include <array>

namespace vorn {
namespace {

struct WordEntry
{
    std::string_view name;
    RtfWord word;
};

// Sorted by name for the binary search.
constexpr std::array kWords = {
    WordEntry{"ansi", RtfWord::Ansi},
    WordEntry{"ansicpg", RtfWord::Ansicpg},
    WordEntry{"author", RtfWord::Skip},
    WordEntry{"b", RtfWord::Bold},
    WordEntry{"bin", RtfWord::Bin},
    WordEntry{"blue", RtfWord::Blue},
    WordEntry{"bullet", RtfWord::Bullet},
    WordEntry{"buptim", RtfWord::Skip},
    WordEntry{"cell", RtfWord::Cell},
    WordEntry{"cf", RtfWord::Cf},
    WordEntry{"colortbl", RtfWord::Colortbl},
    WordEntry{"comment", RtfWord::Skip},
    WordEntry{"cpg", RtfWord::Cpg},
    WordEntry{"creatim", RtfWord::Skip},
    WordEntry{"deff", RtfWord::Deff},
    WordEntry{"doccomm", RtfWord::Skip},
    WordEntry{"emdash", RtfWord::Emdash},
    WordEntry{"emspace", RtfWord::Emspace},
    WordEntry{"endash", RtfWord::Endash},
    WordEntry{"enspace", RtfWord::Enspace},
    WordEntry{"f", RtfWord::Font},
    WordEntry{"fcharset", RtfWord::Fcharset},
    WordEntry{"filetbl", RtfWord::Skip},
    WordEntry{"fldinst", RtfWord::Skip},
    WordEntry{"fonttbl", RtfWord::Fonttbl},
    WordEntry{"footer", RtfWord::Skip},
    WordEntry{"footerf", RtfWord::Skip},
    WordEntry{"footerl", RtfWord::Skip},
    WordEntry{"footerr", RtfWord::Skip},
    WordEntry{"footnote", RtfWord::Skip},
    WordEntry{"fs", RtfWord::Fs},
    WordEntry{"ftncn", RtfWord::Skip},
    WordEntry{"ftnsep", RtfWord::Skip},
    WordEntry{"ftnsepc", RtfWord::Skip},
    WordEntry{"green", RtfWord::Green},
    WordEntry{"header", RtfWord::Skip},
    WordEntry{"headerf", RtfWord::Skip},
    WordEntry{"headerl", RtfWord::Skip},
    WordEntry{"headerr", RtfWord::Skip},
    WordEntry{"info", RtfWord::Skip},
    WordEntry{"keywords", RtfWord::Skip},
    WordEntry{"ldblquote", RtfWord::Ldblquote},
    WordEntry{"li", RtfWord::Li},
    WordEntry{"line", RtfWord::Line},
    WordEntry{"listoverridetable", RtfWord::Skip},
    WordEntry{"listtable", RtfWord::Skip},
    WordEntry{"lquote", RtfWord::Lquote},
    WordEntry{"ltrmark", RtfWord::Ltrmark},
    WordEntry{"nonshppict", RtfWord::Skip},
    WordEntry{"object", RtfWord::Skip},
    WordEntry{"operator", RtfWord::Skip},
    WordEntry{"page", RtfWord::Par},
    WordEntry{"par", RtfWord::Par},
    WordEntry{"pard", RtfWord::Pard},
    WordEntry{"pict", RtfWord::Skip},
    WordEntry{"plain", RtfWord::Plain},
    WordEntry{"printim", RtfWord::Skip},
    WordEntry{"qmspace", RtfWord::Qmspace},
    WordEntry{"rdblquote", RtfWord::Rdblquote},
    WordEntry{"red", RtfWord::Red},
    WordEntry{"revtbl", RtfWord::Skip},
    WordEntry{"revtim", RtfWord::Skip},
    WordEntry{"row", RtfWord::Par},
    WordEntry{"rquote", RtfWord::Rquote},
    WordEntry{"rsidtbl", RtfWord::Skip},
    WordEntry{"rtlmark", RtfWord::Rtlmark},
    WordEntry{"sect", RtfWord::Par},
    WordEntry{"stylesheet", RtfWord::Skip},
    WordEntry{"subject", RtfWord::Skip},
    WordEntry{"tab", RtfWord::Tab},
    WordEntry{"tc", RtfWord::Skip},
    WordEntry{"title", RtfWord::Skip},
    WordEntry{"txe", RtfWord::Skip},
    WordEntry{"u", RtfWord::Unicode},
    WordEntry{"uc", RtfWord::UnicodeSkip},
    WordEntry{"xe", RtfWord::Skip},
    WordEntry{"zwj", RtfWord::Zwj},
    WordEntry{"zwnj", RtfWord::Zwnj},
};

// The order keeps names with the same first letter next to each other, which letterRanges relies
// on; a name added out of place stops the build here.
static_assert(std::is_sorted(kWords.begin(), kWords.end(),
                             [](const WordEntry& a, const WordEntry& b) {
                                 return a.name < b.name;
                             }));

// A word's first eight letters as one number, so that finding a word compares numbers, not
// strings. The longer names compare their remaining letters too.
constexpr std::uint64_t wordKey(std::string_view name)
{
    // The first letter sits in the lowest byte: "cf" gives 0x63 + (0x66 << 8) = 0x6663. Names
    // shorter than eight letters leave the upper bytes 0.
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < name.size() && i < 8; ++i)
        key |= std::uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

// What the scan tests first. Equal lengths are also what lets findWord cut both longer names at 8
// without running past the end of one.
struct KeyedWord
{
    std::uint64_t key = 0;
    std::uint8_t length = 0;
};

constexpr std::array<KeyedWord, kWords.size()> keyedWords()
{
    std::array<KeyedWord, kWords.size()> keyed{};
    for (std::size_t i = 0; i < kWords.size(); ++i)
        keyed[i] = {wordKey(kWords[i].name), static_cast<std::uint8_t>(kWords[i].name.size())};
    return keyed;
}

constexpr std::array<KeyedWord, kWords.size()> kKeyedWords = keyedWords();

// The range of kWords whose names begin with each letter, so that a lookup compares few names.
struct LetterRange
{
    std::uint8_t begin = 0;
    // One past the last name; 0 also means that no name with this letter has been met yet.
    std::uint8_t end = 0;
};

constexpr std::array<LetterRange, 26> letterRanges()
{
    std::array<LetterRange, 26> ranges{};
    // Walks the table backwards, so the first name met for a letter sets end and each earlier one
    // lowers begin. For 'a', index 2 ("author") gives {2, 3} and index 0 ("ansi") ends at {0, 3}.
    // A letter without words keeps {0, 0}, an empty range.
    for (std::size_t i = kWords.size(); i-- > 0;) {
        LetterRange& range = ranges[static_cast<std::size_t>(kWords[i].name[0] - 'a')];
        if (range.end == 0)
            range.end = static_cast<std::uint8_t>(i + 1);
        range.begin = static_cast<std::uint8_t>(i);
    }
    return ranges;
}

constexpr std::array<LetterRange, 26> kLetterRanges = letterRanges();
// Indexes into the table, and end, which can equal its size, are stored in std::uint8_t.
static_assert(kWords.size() < 256);

// The name must not be empty, since its first letter picks the range; both readers come here only
// after reading at least one letter.
const WordEntry* findWord(std::string_view name)
{
    if (name[0] < 'a' || name[0] > 'z')
        return nullptr; // the words are lower case
    const LetterRange range = kLetterRanges[static_cast<std::size_t>(name[0] - 'a')];
    const std::uint64_t key = wordKey(name);
    for (std::size_t i = range.begin; i < range.end; ++i) {
        const KeyedWord& k = kKeyedWords[i];
        // Up to eight letters, key and length decide alone. "stylesheet" is longer, so its tail
        // "et" is compared as well.
        if (k.key == key && k.length == name.size() &&
            (name.size() <= 8 || kWords[i].name.substr(8) == name.substr(8)))
            return &kWords[i];
    }
    return nullptr;
}

} // namespace

// With an empty result the readers ignore the word alone, whereas RtfWord::Skip can make them drop
// the rest of its group.
std::optional<RtfWord> FindRtfWord(std::string_view name)
{
    const WordEntry* entry = findWord(name);
    if (entry == nullptr)
        return std::nullopt;
    return entry->word;
}

char16_t RtfWordCharacter(RtfWord word)
{
    switch (word) {
    // With \cell as a tab and \row mapped to Par in the table, a table row reads as one
    // tab-separated line.
    case RtfWord::Tab:
    case RtfWord::Cell:
        return u'\t';
    // A line separator keeps the text in the same paragraph.
    case RtfWord::Line:
        return u'\u2028';
    case RtfWord::Bullet:
        return u'\u2022';
    case RtfWord::Emdash:
        return u'\u2014';
    case RtfWord::Endash:
        return u'\u2013';
    case RtfWord::Emspace:
        return u'\u2003';
    case RtfWord::Enspace:
        return u'\u2002';
    case RtfWord::Qmspace:
        return u'\u2005';
    case RtfWord::Lquote:
        return u'\u2018';
    case RtfWord::Rquote:
        return u'\u2019';
    case RtfWord::Ldblquote:
        return u'\u201C';
    case RtfWord::Rdblquote:
        return u'\u201D';
    case RtfWord::Ltrmark:
        return u'\u200E';
    case RtfWord::Rtlmark:
        return u'\u200F';
    case RtfWord::Zwj:
        return u'\u200D';
    case RtfWord::Zwnj:
        return u'\u200C';
    default:
        return 0;
    }
}

// A font entry without \fcharset passes -1, which takes the default like an unlisted number.
int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0; // the document's code page
    }
}

char16_t SanitisedRtfCharacter(char16_t ch)
{
    // A paragraph separator inside a run would split the paragraph, so it becomes a line
    // separator.
    if (ch == u'\u2029')
        return u'\u2028';
    // Unicode sets this block aside as noncharacters, so no real text is lost.
    if (ch >= 0xFDD0 && ch <= 0xFDEF) // also the text document's own frame markers
        return u'\uFFFD';
    return ch;
}

} // namespace vorn
