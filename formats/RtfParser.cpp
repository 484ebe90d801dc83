/*
 * Turns a whole RTF buffer into paragraphs of formatted runs, gathered in a document or handed to
 * a sink one by one. ParseRtf sends input without the RTF opening to PlainTextDocument and the
 * rest to a Parser. Its loop dispatches on the next byte: braces save and restore the GroupState,
 * a backslash goes through escape to symbol or word, and other bytes go to text. The destination
 * in that state decides whether content reaches the text, the font table, the colour table or
 * nothing. finish then closes what no \par ended and looks up the default font's name.
 */
#include "formats/RtfParser.h"

#include "formats/CodePageTables.h"
#include "formats/HexDigit.h"
#include "formats/RtfLexicon.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string_view>

namespace vorn {
namespace {

using Word = RtfWord;

// Deeper groups are only counted, which bounds the stack whatever the input.
constexpr qsizetype kMaxDepth = 1000;
constexpr qsizetype kMaxWordLength = 32;
constexpr int kMaxIndentTwips = 31680; // 22 inches, the widest page RTF readers accept
constexpr int kMaxHalfPoints = 3276;   // 1638 points

// Where the content of the current group goes; inner groups inherit it with the rest of the state
// until they change it.
enum class Destination : std::uint8_t
{
    Body,
    Skipped,
    FontTable,
    ColourTable
};

// What a group takes over from the one around it: openGroup stacks a copy and closeGroup brings it
// back, so a change made inside braces ends with them.
struct GroupState
{
    Destination destination = Destination::Body;
    bool bold = false;
    int colour = 0;
    // 0: no size given.
    int fontHalfPoints = 0;
    int font = -1; // -1: the default font
    int leftIndent = 0;
    int unicodeSkip = 1;
};

struct FontEntry
{
    // -1: no \f seen yet, in which case commitFont drops the entry.
    int number = -1;
    int charset = -1;
    int codePage = 0; // \cpg, then the one declared (0: the document's)
    QString name;
};

// Bits, so that a byte can be in several classes: 'a' is kLetter | kPlainText = 5, '7' is 6 and
// '{' is 0.
enum ByteClass : std::uint8_t
{
    kLetter = 1,
    kDigit = 2,
    kPlainText = 4, // stands for itself, taken in one piece with its neighbours
};

constexpr std::array<std::uint8_t, 256> byteClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = 0;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            k |= kLetter;
        if (c >= '0' && c <= '9')
            k |= kDigit;
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}')
            k |= kPlainText;
        classes[static_cast<std::size_t>(c)] = k;
    }
    return classes;
}

constexpr std::array<std::uint8_t, 256> kByteClasses = byteClasses();

bool IsClass(char c, ByteClass k)
{
    // Where char is signed, bytes from 0x80 up would be negative indexes without the cast.
    return (kByteClasses[static_cast<unsigned char>(c)] & k) != 0;
}

bool IsLetter(char c)
{
    return IsClass(c, kLetter);
}

bool IsDigit(char c)
{
    return IsClass(c, kDigit);
}

bool IsPlainText(char c)
{
    return IsClass(c, kPlainText);
}

// Holds only a view of the input and a pointer to the sink, so both must outlive it. run moves the
// document out, so one Parser serves one input.
class Parser
{
public:
    explicit Parser(QByteArrayView in, const RtfParagraphSink* sink = nullptr)
        : in_(in), sink_(sink)
    {}

    TRtfDocument run()
    {
        // Clears what a new TRtfDocument may start with, so that font and colours come from the
        // input alone.
        doc_.fontName.clear();
        doc_.fontHalfPoints = 0;
        doc_.colours.clear();
        // Every branch moves pos_ on by at least one byte, so the loop ends.
        while (pos_ < in_.size() && !done_) {
            switch (in_[pos_]) {
            case '{':
                ++pos_;
                pendingSkip_ = 0;
                openGroup();
                break;
            case '}':
                ++pos_;
                pendingSkip_ = 0;
                closeGroup();
                break;
            case '\\':
                ++pos_;
                escape();
                break;
            // Bare line ends only lay out the file: they give no text and do not count as fallback
            // characters.
            case '\r':
            case '\n':
                ++pos_;
                break;
            default:
                text();
                break;
            }
        }
        finish();
        return std::move(doc_);
    }

private:
    bool inBody() const { return state_.destination == Destination::Body; }
    // Destinations begin groups inside the document's own; one at the top would swallow it all.
    bool mayChangeDestination() const { return stack_.size() + overflow_ >= 2; }

    // With 1000 states stacked, the next '{' saves the state in capState_ and deeper ones only add
    // to overflow_. All these groups then change the same state_, which is put back when the
    // outermost of them closes.
    void openGroup()
    {
        if (stack_.size() >= kMaxDepth) {
            if (overflow_++ == 0)
                capState_ = state_;
            return;
        }
        stack_.append(state_);
    }

    void closeGroup()
    {
        if (overflow_ > 0) {
            if (--overflow_ == 0)
                state_ = capState_;
            return;
        }
        if (stack_.isEmpty())
            return; // a stray closing brace
        // An entry may end at the brace without a ';'. If a ';' has stored it already, the pending
        // number is -1 and nothing happens. A {\*...} group inside an entry is Skipped when it
        // closes, so the entry under way survives it.
        if (state_.destination == Destination::FontTable)
            commitFont();
        // Tables usually end in ';' before the brace; without this test that would add an
        // automatic colour at the end.
        if (state_.destination == Destination::ColourTable && colourHasComponent_)
            commitColour();
        state_ = stack_.takeLast();
        if (stack_.isEmpty())
            done_ = true; // what follows the document's closing brace is not part of it
    }

    void text()
    {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            ++pos_;
            return;
        }
        switch (state_.destination) {
        case Destination::Body: {
            const qsizetype start = pos_;
            // Bytes 0x20 to 0x7E other than backslash and braces stand for themselves, so the
            // stretch is appended without decoding or sanitising.
            while (pos_ < in_.size() && IsPlainText(in_[pos_]))
                ++pos_;
            if (pos_ > start) {
                startRun();
                run_.text.append(QLatin1String(in_.data() + start, pos_ - start));
                return;
            }
            // From 0x80 up the meaning depends on the current font's code page. A tab is kept;
            // other controls and 0x7F give nothing and start no run.
            const auto byte = static_cast<unsigned char>(in_[pos_++]);
            if (byte >= 0x80)
                character(DecodeCodePageByte(codePage(), byte));
            else if (byte == '\t')
                character(u'\t');
            return;
        }
        // The name is decoded by the entry's own code page, so \fcharset affects the letters that
        // come after it.
        case Destination::FontTable: {
            const auto byte = static_cast<unsigned char>(in_[pos_++]);
            if (byte == ';')
                commitFont();
            else if (byte >= 0x20)
                pendingFont_.name += QChar(DecodeCodePageByte(fontEntryCodePage(), byte));
            return;
        }
        case Destination::ColourTable:
            if (in_[pos_++] == ';')
                commitColour();
            return;
        case Destination::Skipped:
            // Stops at braces and backslashes, since the group's end must still be found and \bin
            // data jumped over.
            while (pos_ < in_.size() && in_[pos_] != '\\' && in_[pos_] != '{' && in_[pos_] != '}')
                ++pos_;
            return;
        }
    }

    // After a backslash.
    void escape()
    {
        if (pos_ >= in_.size())
            return;
        if (!IsLetter(in_[pos_])) {
            symbol(in_[pos_++]);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && IsLetter(in_[pos_]))
            ++pos_;
        const qsizetype length = pos_ - start;

        // A '-' belongs to the word only before a digit: \li-360 gives -360, while in \par-x the
        // '-' stays text.
        bool negative = false;
        if (pos_ + 1 < in_.size() && in_[pos_] == '-' && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        bool hasParam = false;
        std::int64_t magnitude = 0;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            hasParam = true;
            // Stops growing once past INT_MAX. The largest result, 2147483647 * 10 + 9, still fits
            // std::int64_t, and the clamp below saturates it.
            if (magnitude <= INT_MAX)
                magnitude = magnitude * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        // One space is the word's delimiter; a second one is text.
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;
        if (length > kMaxWordLength)
            return; // not an RTF control word
        const std::int64_t value = negative ? -magnitude : magnitude;
        const int param = static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
        const std::optional<Word> entry =
            FindRtfWord(std::string_view(in_.data() + start, static_cast<std::size_t>(length)));
        // An unknown word has no effect of its own but still ends a fallback.
        if (!entry) {
            pendingSkip_ = 0;
            return;
        }
        word(*entry, hasParam, param);
    }

    // Handles a backslash before a non-letter. The symbols that stand for a character go through
    // character, so in a fallback they are counted and give nothing.
    void symbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(static_cast<char16_t>(c));
            return;
        case '~':
            character(u'\u00A0');
            return;
        case '-':
            character(u'\u00AD');
            return;
        case '_':
            character(u'\u2011');
            return;
        case '\'':
            hexByte();
            return;
        // Drops the rest of the group whatever word follows, even one the lexicon knows, because
        // word does nothing more with it in a Skipped group.
        case '*':
            pendingSkip_ = 0;
            if (mayChangeDestination())
                state_.destination = Destination::Skipped;
            return;
        case '\r':
        case '\n':
            pendingSkip_ = 0;
            endParagraph();
            return;
        // An unknown symbol gives nothing but counts as one fallback character.
        default:
            if (pendingSkip_ > 0)
                --pendingSkip_;
            return;
        }
    }

    // Starts with pos_ just after the quote. \'e9 gives 14 * 16 + 9 = 233, which code page 1252
    // reads as U+00E9. With fewer than two bytes left, or a bad digit, pos_ stays put and those
    // bytes are read as ordinary input.
    void hexByte()
    {
        if (pos_ + 1 >= in_.size())
            return;
        const int high = HexDigitValue(in_[pos_]);
        const int low = HexDigitValue(in_[pos_ + 1]);
        if (high < 0 || low < 0)
            return; // the bad escape is dropped; what follows it is read as it comes
        pos_ += 2;
        const auto byte = static_cast<unsigned char>(high * 16 + low);
        // The whole escape counts as one character, and its digits are consumed with it.
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        switch (state_.destination) {
        case Destination::Body:
            character(DecodeCodePageByte(codePage(), byte));
            return;
        case Destination::FontTable:
            pendingFont_.name += QChar(DecodeCodePageByte(fontEntryCodePage(), byte));
            return;
        default:
            return;
        }
    }

    void word(Word w, bool hasParam, int param)
    {
        // The fallback of a \u ends at the next control word; \bin counts as one character in it.
        if (w == Word::Bin) {
            if (pendingSkip_ > 0)
                --pendingSkip_;
            // The raw data may hold braces and backslashes, so it is jumped over unread in
            // whatever destination; std::min stops at the end of the input.
            const qsizetype length = hasParam && param > 0 ? param : 0;
            pos_ += std::min(length, in_.size() - pos_);
            return;
        }
        pendingSkip_ = 0;
        // Handled before the destinations are told apart, since the count belongs to the group
        // state and applies to font names too.
        if (w == Word::UnicodeSkip) {
            state_.unicodeSkip = std::max(param, 0);
            return;
        }
        switch (state_.destination) {
        case Destination::Body:
            bodyWord(w, hasParam, param);
            return;
        case Destination::FontTable:
            fontTableWord(w, hasParam, param);
            return;
        case Destination::ColourTable:
            colourTableWord(w, param);
            return;
        case Destination::Skipped:
            return;
        }
    }

    void bodyWord(Word w, bool hasParam, int param)
    {
        switch (w) {
        case Word::Ansi:
            defaultCodePage_ = 1252;
            // Font numbers are not negative, so this matches none and codePage looks the page up
            // again; the cached page may rest on the old default.
            cachedFont_ = INT_MIN;
            return;
        case Word::Ansicpg:
            defaultCodePage_ = IsSupportedCodePage(param) ? param : 1252;
            cachedFont_ = INT_MIN;
            return;
        case Word::Deff:
            defaultFont_ = std::max(param, 0);
            cachedFont_ = INT_MIN;
            return;
        case Word::Fonttbl:
            if (mayChangeDestination())
                state_.destination = Destination::FontTable;
            return;
        case Word::Colortbl:
            if (mayChangeDestination()) {
                state_.destination = Destination::ColourTable;
                // A later colour table replaces the earlier one instead of extending it.
                doc_.colours.clear();
                pendingColour_ = TRtfColour{};
                colourHasComponent_ = false;
            }
            return;
        case Word::Skip:
            if (mayChangeDestination())
                state_.destination = Destination::Skipped;
            return;
        case Word::Bold:
            // \b and \b1 turn bold on, \b0 turns it off.
            state_.bold = !hasParam || param != 0;
            return;
        case Word::Cf:
            // An index into doc_.colours, kept as given whatever the size of the table.
            state_.colour = std::max(param, 0);
            return;
        case Word::Font:
            state_.font = std::max(param, 0);
            return;
        case Word::Fs:
            // \fs alone, \fs0 and negative sizes all mean no size.
            state_.fontHalfPoints = hasParam && param > 0 ? std::min(param, kMaxHalfPoints) : 0;
            return;
        case Word::Li:
            state_.leftIndent = std::clamp(param, -kMaxIndentTwips, kMaxIndentTwips);
            return;
        case Word::Pard:
            // Resets the indent alone; bold, colour, size and font are left to \plain.
            state_.leftIndent = 0;
            return;
        case Word::Plain:
            state_.bold = false;
            state_.colour = 0;
            state_.fontHalfPoints = 0;
            state_.font = -1;
            return;
        case Word::Par:
            endParagraph();
            return;
        case Word::Unicode:
            if (hasParam)
                unicode(param);
            return;
        default:
            // Words with no character, such as \red outside its table, give 0 and are ignored.
            if (const char16_t ch = RtfWordCharacter(w); ch != 0)
                character(ch);
            return;
        }
    }

    void fontTableWord(Word w, bool hasParam, int param)
    {
        switch (w) {
        case Word::Font:
            // A new number begins a new entry, so one that lacked its ';' is stored first.
            commitFont();
            pendingFont_.number = std::max(param, 0);
            return;
        case Word::Fcharset:
            pendingFont_.charset = param;
            return;
        case Word::Cpg:
            pendingFont_.codePage = param;
            return;
        case Word::Unicode:
            if (hasParam)
                unicode(param);
            return;
        default:
            return;
        }
    }

    void colourTableWord(Word w, int param)
    {
        // Saturates instead of wrapping: \red300 gives 255, not 44.
        const auto component = static_cast<std::uint8_t>(std::clamp(param, 0, 255));
        switch (w) {
        case Word::Red:
            pendingColour_.red = component;
            break;
        case Word::Green:
            pendingColour_.green = component;
            break;
        case Word::Blue:
            pendingColour_.blue = component;
            break;
        default:
            return;
        }
        colourHasComponent_ = true;
    }

    // N is signed 16-bit by the format; some writers give the unsigned value or a whole code point.
    void unicode(int n)
    {
        if (n < 0 && n >= -32768)
            n += 65536;
        if (n > 0 && n <= 0xFFFF) {
            character(static_cast<char16_t>(n));
        } else if (n > 0xFFFF && n <= 0x10FFFF) {
            const auto cp = static_cast<char32_t>(n);
            character(QChar::highSurrogate(cp));
            character(QChar::lowSurrogate(cp));
        } else if (n != 0) {
            character(u'\uFFFD');
        }
        pendingSkip_ = state_.unicodeSkip;
    }

    // Takes one decoded character, or counts it off a fallback under way. In the colour table and
    // in skipped groups it has no effect.
    void character(char16_t ch)
    {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        switch (state_.destination) {
        case Destination::Body:
            // Line ends are the file's structure, never its text, and NUL ends text for too many
            // readers (\u0 is no character either); other controls are text that a gateway sent,
            // which the writer wrote as \uN.
            if (ch == u'\r' || ch == u'\n' || ch == 0)
                return;
            startRun();
            run_.text.append(QChar(SanitisedRtfCharacter(ch)));
            return;
        case Destination::FontTable:
            pendingFont_.name += QChar(ch);
            return;
        default:
            return;
        }
    }

    // Makes run_ the run that text in the current state goes to.
    void startRun()
    {
        // A run has one colour, weight and size, so a change of these closes it. The font is not
        // compared: here it only selects the code page for decoding.
        if (!run_.text.isEmpty() && (run_.colour != state_.colour || run_.bold != state_.bold ||
                                     run_.fontHalfPoints != state_.fontHalfPoints)) {
            paragraph_.runs.append(std::move(run_));
            run_ = TRtfRun{};
        }
        if (run_.text.isEmpty()) {
            run_.colour = state_.colour;
            run_.bold = state_.bold;
            run_.fontHalfPoints = state_.fontHalfPoints;
        }
        // Text records the indent as well, because a last paragraph without \par gets it from
        // nowhere else.
        paragraph_.leftIndentTwips = state_.leftIndent;
    }

    void flushRun()
    {
        if (!run_.text.isEmpty())
            paragraph_.runs.append(std::move(run_));
        run_ = TRtfRun{};
    }

    void endParagraph()
    {
        // A backslash before a line end leads here from any destination, unlike \par, which comes
        // only from bodyWord.
        if (!inBody())
            return;
        flushRun();
        // The indent in force at the paragraph's end wins over the one its text began with. An
        // empty paragraph gets its indent here.
        paragraph_.leftIndentTwips = state_.leftIndent;
        emitParagraph();
    }

    void emitParagraph()
    {
        if (sink_ == nullptr) {
            doc_.paragraphs.append(std::move(paragraph_));
            paragraph_ = TRtfParagraph{};
            return;
        }
        (*sink_)(paragraph_, doc_);
        // The list keeps its room for the next paragraph, unless the sink took it.
        paragraph_.runs.clear();
        paragraph_.leftIndentTwips = 0;
    }

    // Text after the last \par becomes a final paragraph; without runs nothing is added. The font
    // name is set here, after the last paragraph has gone out, and stays empty if the table lacks
    // the default font.
    void finish()
    {
        flushRun();
        if (!paragraph_.runs.isEmpty())
            emitParagraph();
        const auto font = fonts_.constFind(defaultFont_);
        if (font != fonts_.constEnd())
            doc_.fontName = font->name;
    }

    // The code page a font entry declares, 0 for the document's.
    int declaredCodePage(const FontEntry& font) const
    {
        // A supported \cpg wins over the charset. Without one, charset 204 gives 1251, and an
        // unlisted charset gives 0.
        return IsSupportedCodePage(font.codePage) ? font.codePage : CodePageOfCharset(font.charset);
    }

    int fontEntryCodePage() const
    {
        const int cp = declaredCodePage(pendingFont_);
        return cp != 0 ? cp : defaultCodePage_;
    }

    void commitFont()
    {
        if (pendingFont_.number >= 0) {
            FontEntry entry = std::move(pendingFont_);
            // Resolved once here, so that codePage has a single number to read; 0 leaves the
            // choice to the document's default.
            entry.codePage = declaredCodePage(entry);
            while (entry.name.endsWith(QLatin1Char(' ')))
                entry.name.chop(1);
            // An entry with a number already in the table replaces the earlier one.
            fonts_.insert(entry.number, entry);
            // The cached page may have been found for this very number.
            cachedFont_ = INT_MIN;
        }
        pendingFont_ = FontEntry{};
    }

    void commitColour()
    {
        // A ';' with no component before it stands for the automatic colour. In
        // {\colortbl;\red255;} index 0 is automatic and index 1 has red 255, so \cf1 means the red
        // one.
        pendingColour_.automatic = !colourHasComponent_;
        doc_.colours.append(pendingColour_);
        pendingColour_ = TRtfColour{};
        colourHasComponent_ = false;
    }

    // Needed for each body byte that is decoded, so the lookup is kept until the font number
    // changes or cachedFont_ is reset. A font that is missing from the table or declares no page
    // takes the document's.
    int codePage()
    {
        const int font = state_.font >= 0 ? state_.font : defaultFont_;
        if (font != cachedFont_) {
            cachedFont_ = font;
            const auto it = fonts_.constFind(font);
            const int declared = it != fonts_.constEnd() ? it->codePage : 0;
            cachedCodePage_ = declared != 0 ? declared : defaultCodePage_;
        }
        return cachedCodePage_;
    }

    QByteArrayView in_;
    // Null when paragraphs are to be gathered in doc_.
    const RtfParagraphSink* sink_;
    qsizetype pos_ = 0;
    bool done_ = false;

    QList<GroupState> stack_; // the states of the enclosing groups
    GroupState state_;
    qsizetype overflow_ = 0; // groups open beyond kMaxDepth
    GroupState capState_;
    int pendingSkip_ = 0; // fallback characters of a \u still to skip

    int defaultCodePage_ = 1252;
    int defaultFont_ = 0;
    QHash<int, FontEntry> fonts_;
    FontEntry pendingFont_;
    int cachedFont_ = INT_MIN;
    int cachedCodePage_ = 1252;
    TRtfColour pendingColour_;
    bool colourHasComponent_ = false;

    TRtfDocument doc_;
    TRtfParagraph paragraph_;
    TRtfRun run_;
};

bool LooksLikeRtf(QByteArrayView in)
{
    qsizetype i = 0;
    while (i < in.size() && (in[i] == ' ' || in[i] == '\t' || in[i] == '\r' || in[i] == '\n'))
        ++i;
    // i is at most the size, so input of nothing but blanks gives an empty slice and false.
    return in.sliced(i).startsWith("{\\rtf");
}

TRtfDocument PlainTextDocument(QByteArrayView in)
{
    TRtfDocument doc;
    doc.fontName.clear();
    doc.fontHalfPoints = 0;
    doc.colours.clear();
    qsizetype start = 0;
    // Runs up to i == in.size(), so that the end of the input closes the last line. For "a\r\nb",
    // i = 1 gives "a" and steps over the '\n', and i = 4 gives "b".
    for (qsizetype i = 0; i <= in.size(); ++i) {
        if (i < in.size() && in[i] != '\r' && in[i] != '\n')
            continue;
        TRtfParagraph paragraph;
        QString text;
        text.reserve(i - start);
        for (qsizetype j = start; j < i; ++j) {
            const auto byte = static_cast<unsigned char>(in[j]);
            if (byte >= 0x20 || byte == '\t')
                text += QChar(SanitisedRtfCharacter(DecodeCodePageByte(1252, byte)));
        }
        if (!text.isEmpty())
            paragraph.runs.append(TRtfRun{text, 0, false, 0});
        // An empty line becomes a paragraph without runs, but a line end that closes the input
        // adds no empty paragraph after it.
        if (i < in.size() || !text.isEmpty())
            doc.paragraphs.append(std::move(paragraph));
        if (i + 1 < in.size() && in[i] == '\r' && in[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return doc;
}

} // namespace

TRtfDocument ParseRtf(QByteArrayView rtf)
{
    if (!LooksLikeRtf(rtf))
        return PlainTextDocument(rtf);
    return Parser(rtf).run();
}

void ParseRtf(QByteArrayView rtf, const RtfParagraphSink& sink)
{
    if (!LooksLikeRtf(rtf)) {
        TRtfDocument doc = PlainTextDocument(rtf);
        // Moved out before the first call, so the sink sees a document without paragraphs, as it
        // does from the Parser. Unlike there, the whole input has been read by then.
        QList<TRtfParagraph> paragraphs = std::move(doc.paragraphs);
        for (TRtfParagraph& paragraph : paragraphs)
            sink(paragraph, doc);
        return;
    }
    // The returned document can be dropped, as its paragraphs have gone to the sink.
    Parser(rtf, &sink).run();
}

QString ReadRtfText(QByteArrayView rtf)
{
    return ParseRtf(rtf).PlainText();
}

} // namespace vorn
