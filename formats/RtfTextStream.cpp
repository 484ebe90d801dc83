/*
 * Reads the text of rich or plain input that arrives in chunks, gives it to a sink by paragraph
 * and keeps no formatting. Feed takes stretches of plain text, whole control words and \bin data
 * in one step. Other bytes go to Byte, a state machine on lex_ that lets a chunk end inside a word
 * or a hex escape. Words and symbols change the group state or reach Character, which adds to
 * paragraph_, and \par sends that off through GiveParagraph. Finish must follow the last chunk,
 * since it settles a token cut short and gives the text still held.
 */
#include "formats/RtfTextStream.h"

#include "formats/CodePageTables.h"
#include "formats/HexDigit.h"
#include "formats/RtfLexicon.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <utility>

namespace vorn {
namespace {

// As ParseRtf reads them.
constexpr std::size_t kMaxDepth = 1000;
// word_ takes at most this many letters; a wordLength_ of 33 only marks the name as too long.
constexpr int kMaxWordLength = 32;
constexpr QByteArrayView kRtfStart = "{\\rtf";

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsPlainText(char c)
{
    return c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

TRtfTextStream::TRtfTextStream(ParagraphSink sink) : sink_(std::move(sink)) {}

TRtfTextStream::TRtfTextStream(ParagraphSink sink, qsizetype pieceChars, PieceSink piece)
    : sink_(std::move(sink)), pieceChars_(pieceChars), piece_(std::move(piece))
{}

// The view holds only during the call, as paragraph_ is reused; resize(0) keeps its buffer for the
// next text. inPieces_ notes that the paragraph still needs its end, even if no more text comes.
void TRtfTextStream::GivePiece()
{
    piece_(QStringView(paragraph_));
    paragraph_.resize(0);
    inPieces_ = true;
}

// Ends the paragraph with whatever the pieces left over, which may be empty.
void TRtfTextStream::GiveParagraph()
{
    sink_(QStringView(paragraph_));
    paragraph_.resize(0);
    inPieces_ = false;
}

// Chunks may have any size, even 0, and no pointer into one is kept after the return.
void TRtfTextStream::Feed(QByteArrayView chunk)
{
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    while (p < end) {
        // Most of a log is plain text in the body: taken a run at a time.
        if (lex_ == Lex::Text && pendingSkip_ == 0 && state_.destination == Destination::Body &&
            IsPlainText(*p)) {
            const char* run = p;
            while (p < end && IsPlainText(*p))
                ++p;
            paragraph_.append(QLatin1String(run, p - run));
            Grown();
            continue;
        }
        // A control word whole in the chunk is read here at once; one cut by the chunk's end
        // goes through the bytes' states below.
        if (lex_ == Lex::Text && *p == '\\' && WholeWord(p, end))
            continue;
        // The data may outlast the chunk: for \bin10 with 4 bytes left here, binLeft_ drops to 6
        // and the next call goes on from there.
        if (lex_ == Lex::Bin) {
            const std::int64_t skip = std::min<std::int64_t>(binLeft_, end - p);
            p += skip;
            binLeft_ -= skip;
            if (binLeft_ == 0)
                lex_ = Lex::Text;
            continue;
        }
        if (lex_ == Lex::Done)
            return;
        Byte(*p++);
    }
}

// Reads the control word at p, moves p past it and its delimiter, and returns true. Returns false
// with p and the members untouched if no letter follows the backslash, or if the chunk ends before
// the byte after the word: \pa at the end may yet become \par.
bool TRtfTextStream::WholeWord(const char*& p, const char* end)
{
    const char* q = p + 1;
    const char* const name = q;
    while (q < end && IsLetter(*q))
        ++q;
    if (q == name || q == end)
        return false;
    const std::ptrdiff_t length = q - name;
    bool negative = false;
    if (*q == '-') {
        // Whether this '-' is a sign or text depends on a byte of the next chunk.
        if (q + 1 == end)
            return false;
        // Without a digit after it, q stays on the '-', which is then read as text after the word.
        negative = IsDigit(q[1]);
        if (negative)
            ++q;
    }
    const char* const digits = q;
    std::int64_t magnitude = 0;
    while (q < end && IsDigit(*q)) {
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (*q - '0');
        ++q;
    }
    if (q == end)
        return false;
    // The same marking as in Byte: 33 means too long, and word_ gets no more than 32 letters.
    wordLength_ = int(std::min<std::ptrdiff_t>(length, kMaxWordLength + 1));
    std::copy_n(name, std::min(wordLength_, kMaxWordLength), word_);
    const std::int64_t value = negative ? -magnitude : magnitude;
    // One space is the delimiter. If the word is \bin, Feed skips its data from here.
    p = *q == ' ' ? q + 1 : q;
    Word(q > digits, static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)));
    return true;
}

// Settles the states in which a token can be cut short. A lone backslash, or a quote without
// digits, is dropped. lex_ ends as Done, so bytes fed later are ignored.
void TRtfTextStream::Finish()
{
    switch (lex_) {
    case Lex::Start: {
        // Too short to be rich text.
        lex_ = Lex::Plain;
        const QByteArray bytes = std::exchange(start_, {});
        for (const char c : bytes)
            PlainByte(c);
        break;
    }
    case Lex::Letters:
    case Lex::Digits:
        // The end of the input delimits the word; a blank stands in for the missing byte because
        // it adds no text.
        EndWord(' ');
        break;
    case Lex::Minus:
        lex_ = Lex::Text;
        Word(false, 0);
        if (lex_ == Lex::Text)
            Byte('-');
        break;
    // A single hex digit makes no escape, so it is read as text.
    case Lex::Hex2:
        lex_ = Lex::Text;
        Byte(hexFirst_);
        break;
    default:
        break;
    }
    // A paragraph whose text has all gone out in pieces must still be ended. After a final \par
    // neither condition holds, and no empty paragraph is added.
    if (!paragraph_.isEmpty() || inPieces_)
        GiveParagraph();
    lex_ = Lex::Done;
}

// Moves the lexer on by one byte. Cases that hand a byte back set lex_ first, because the nested
// call dispatches on it.
void TRtfTextStream::Byte(char c)
{
    switch (lex_) {
    case Lex::Start:
        StartByte(c);
        return;
    case Lex::Plain:
        PlainByte(c);
        return;
    case Lex::Done:
        return;
    // Feed skips most data itself. This is reached when the first data byte also delimits the
    // number: in \bin3{ab, EndWord hands back the '{', which counts as the first of the three.
    case Lex::Bin:
        if (--binLeft_ <= 0)
            lex_ = Lex::Text;
        return;
    case Lex::Text:
        switch (c) {
        case '{':
            pendingSkip_ = 0;
            OpenGroup();
            return;
        case '}':
            pendingSkip_ = 0;
            CloseGroup();
            return;
        case '\\':
            lex_ = Lex::Escape;
            return;
        case '\r':
        case '\n':
            return;
        default:
            TextByte(c);
            return;
        }
    case Lex::Escape:
        if (IsLetter(c)) {
            lex_ = Lex::Letters;
            word_[0] = c;
            wordLength_ = 1;
            negative_ = false;
            hasParam_ = false;
            magnitude_ = 0;
            return;
        }
        // Set before Symbol, which may move on to Hex1.
        lex_ = Lex::Text;
        Symbol(c);
        return;
    case Lex::Letters:
        if (IsLetter(c)) {
            // Letters past the 32nd are not stored, but push wordLength_ to 33, where it stays.
            if (wordLength_ < kMaxWordLength)
                word_[wordLength_] = c;
            if (wordLength_ <= kMaxWordLength)
                ++wordLength_;
            return;
        }
        if (c == '-') {
            lex_ = Lex::Minus;
            return;
        }
        if (IsDigit(c)) {
            lex_ = Lex::Digits;
            hasParam_ = true;
            magnitude_ = c - '0';
            return;
        }
        EndWord(c);
        return;
    case Lex::Minus:
        if (IsDigit(c)) {
            lex_ = Lex::Digits;
            negative_ = true;
            hasParam_ = true;
            magnitude_ = c - '0';
            return;
        }
        // The '-' was text after a word without a parameter.
        lex_ = Lex::Text;
        Word(false, 0);
        Byte('-');
        Byte(c);
        return;
    case Lex::Digits:
        if (IsDigit(c)) {
            // Growth stops past INT_MAX, as in WholeWord; EndWord then clamps the value to int.
            if (magnitude_ <= INT_MAX)
                magnitude_ = magnitude_ * 10 + (c - '0');
            return;
        }
        EndWord(c);
        return;
    case Lex::Hex1: {
        const int high = HexDigitValue(c);
        lex_ = high < 0 ? Lex::Text : Lex::Hex2;
        if (high < 0) {
            Byte(c); // the bad escape is dropped; what follows it is read as it comes
            return;
        }
        hexHigh_ = high;
        hexFirst_ = c;
        return;
    }
    case Lex::Hex2: {
        const int low = HexDigitValue(c);
        lex_ = Lex::Text;
        if (low < 0) {
            // The first digit was kept for this case: \'4g is read as the text 4g.
            Byte(hexFirst_);
            Byte(c);
            return;
        }
        HexByte(static_cast<unsigned char>(hexHigh_ * 16 + low));
        return;
    }
    }
}

// The kind of input is known once the blanks before "{\rtf" and the five bytes are in.
void TRtfTextStream::StartByte(char c)
{
    // Bytes wait in start_ while they can still turn out to be the opening: "{\rt" waits, but
    // "{\pa" is plain as soon as the 'p' arrives. All held bytes are then replayed through Byte in
    // the chosen state.
    start_.append(c);
    qsizetype i = 0;
    while (i < start_.size() && IsBlank(start_[i]))
        ++i;
    const QByteArrayView head = QByteArrayView(start_).sliced(i);
    if (!kRtfStart.startsWith(head)) {
        lex_ = Lex::Plain;
    } else if (head.size() < kRtfStart.size()) {
        return;
    } else {
        lex_ = Lex::Text;
    }
    const QByteArray bytes = std::exchange(start_, {});
    for (const char b : bytes)
        Byte(b);
}

// As a line of plain Windows-1252 text: a paragraph per CR, LF or CR LF.
void TRtfTextStream::PlainByte(char c)
{
    // Kept in a member, so that a CR LF split between two chunks is still one line end.
    const bool afterCr = std::exchange(afterCr_, c == '\r');
    if (c == '\r' || c == '\n') {
        if (c == '\n' && afterCr)
            return;
        GiveParagraph();
        return;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 || byte == '\t')
        paragraph_.append(QChar(SanitisedRtfCharacter(DecodeCodePageByte(1252, byte))));
    Grown();
}

// In a fallback a byte counts as one character. Font names are not kept, so in the font table only
// the ';' that ends an entry matters.
void TRtfTextStream::TextByte(char c)
{
    if (pendingSkip_ > 0) {
        --pendingSkip_;
        return;
    }
    switch (state_.destination) {
    case Destination::Body: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            Character(DecodeCodePageByte(CodePage(), byte));
        else if (IsPlainText(c) || c == '\t')
            Character(static_cast<char16_t>(byte));
        return;
    }
    case Destination::FontTable:
        if (c == ';')
            CommitFont();
        return;
    default:
        return;
    }
}

void TRtfTextStream::Symbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        Character(static_cast<char16_t>(c));
        return;
    case '~':
        Character(u'\u00A0');
        return;
    case '-':
        Character(u'\u00AD');
        return;
    case '_':
        Character(u'\u2011');
        return;
    case '\'':
        // The digits may lie in the next chunk, so they are awaited as states instead of read
        // ahead.
        lex_ = Lex::Hex1;
        return;
    case '*':
        pendingSkip_ = 0;
        if (MayChangeDestination())
            state_.destination = Destination::Skipped;
        return;
    case '\r':
    case '\n':
        pendingSkip_ = 0;
        EndParagraph();
        return;
    default:
        if (pendingSkip_ > 0)
            --pendingSkip_;
        return;
    }
}

// The word is complete at the byte after it; a blank there is the word's delimiter.
void TRtfTextStream::EndWord(char next)
{
    // Set before Word, which may change it to Bin; the byte handed back below then counts as data.
    lex_ = Lex::Text;
    const std::int64_t value = negative_ ? -magnitude_ : magnitude_;
    Word(hasParam_, static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)));
    if (next != ' ')
        Byte(next);
}

void TRtfTextStream::Word(bool hasParam, int param)
{
    // Leaves before pendingSkip_ is touched, so an overlong name does not end a fallback.
    if (wordLength_ > kMaxWordLength)
        return; // not an RTF control word
    const std::optional<RtfWord> word =
        FindRtfWord(std::string_view(word_, static_cast<std::size_t>(wordLength_)));
    if (!word) {
        pendingSkip_ = 0;
        return;
    }
    if (*word == RtfWord::Bin) {
        if (pendingSkip_ > 0)
            --pendingSkip_;
        // Without a positive length there is nothing to skip and lex_ stays as it is.
        binLeft_ = hasParam && param > 0 ? param : 0;
        if (binLeft_ > 0)
            lex_ = Lex::Bin;
        return;
    }
    pendingSkip_ = 0;
    if (*word == RtfWord::UnicodeSkip) {
        state_.unicodeSkip = std::max(param, 0);
        return;
    }
    switch (state_.destination) {
    case Destination::Body:
        BodyWord(static_cast<std::uint8_t>(*word), hasParam, param);
        return;
    case Destination::FontTable:
        switch (*word) {
        case RtfWord::Font:
            CommitFont();
            pendingFont_ = std::max(param, 0);
            return;
        case RtfWord::Fcharset:
            pendingCharset_ = param;
            return;
        case RtfWord::Cpg:
            pendingCpg_ = param;
            return;
        case RtfWord::Unicode:
            // The letter itself is not needed, but its fallback must be skipped, or a ';' there
            // would end the entry.
            if (hasParam)
                pendingSkip_ = state_.unicodeSkip; // a font name's letter
            return;
        default:
            return;
        }
    default:
        return;
    }
}

void TRtfTextStream::BodyWord(std::uint8_t code, bool hasParam, int param)
{
    const auto word = static_cast<RtfWord>(code);
    switch (word) {
    case RtfWord::Ansi:
        defaultCodePage_ = 1252;
        // Font numbers start at 0, so -2 matches none and the next CodePage call looks the page up
        // again.
        cachedFont_ = -2;
        return;
    case RtfWord::Ansicpg:
        defaultCodePage_ = IsSupportedCodePage(param) ? param : 1252;
        cachedFont_ = -2;
        return;
    case RtfWord::Deff:
        defaultFont_ = std::max(param, 0);
        cachedFont_ = -2;
        return;
    case RtfWord::Fonttbl:
        if (MayChangeDestination())
            state_.destination = Destination::FontTable;
        return;
    // Colours are not kept; the destination serves to keep the table's ';' out of the text.
    case RtfWord::Colortbl:
        if (MayChangeDestination())
            state_.destination = Destination::ColourTable;
        return;
    case RtfWord::Skip:
        if (MayChangeDestination())
            state_.destination = Destination::Skipped;
        return;
    case RtfWord::Font:
        state_.font = std::max(param, 0);
        return;
    case RtfWord::Plain:
        // -1: the default font, which CodePage fills in.
        state_.font = -1;
        return;
    case RtfWord::Par:
        EndParagraph();
        return;
    case RtfWord::Unicode:
        if (hasParam)
            Unicode(param);
        return;
    // Formatting words such as \b and \fs land here too; they have no character and so do nothing.
    default:
        if (const char16_t ch = RtfWordCharacter(word); ch != 0)
            Character(ch);
        return;
    }
}

// N is signed 16-bit by the format; some writers give the unsigned value or a whole code point.
void TRtfTextStream::Unicode(int n)
{
    if (n < 0 && n >= -32768)
        n += 65536;
    if (n > 0 && n <= 0xFFFF) {
        Character(static_cast<char16_t>(n));
    } else if (n > 0xFFFF && n <= 0x10FFFF) {
        const auto cp = static_cast<char32_t>(n);
        Character(QChar::highSurrogate(cp));
        Character(QChar::lowSurrogate(cp));
    } else if (n != 0) {
        Character(u'\uFFFD');
    }
    // Set last, or Character would count the new character as its own fallback and drop it.
    pendingSkip_ = state_.unicodeSkip;
}

void TRtfTextStream::Character(char16_t ch)
{
    if (pendingSkip_ > 0) {
        --pendingSkip_;
        return;
    }
    // Line ends are the file's structure, never its text; NUL is no character.
    if (state_.destination != Destination::Body || ch == u'\r' || ch == u'\n' || ch == 0)
        return;
    paragraph_.append(QChar(SanitisedRtfCharacter(ch)));
    Grown();
}

// The two digits together count as one fallback character. The byte is decoded with the page of
// the font in force at this point.
void TRtfTextStream::HexByte(unsigned char byte)
{
    if (pendingSkip_ > 0) {
        --pendingSkip_;
        return;
    }
    if (state_.destination == Destination::Body)
        Character(DecodeCodePageByte(CodePage(), byte));
}

void TRtfTextStream::OpenGroup()
{
    // Past the limit the groups share one state: the first saves it in capState_, and the others
    // are only counted.
    if (stack_.size() >= kMaxDepth) {
        if (overflow_++ == 0)
            capState_ = state_;
        return;
    }
    stack_.push_back(state_);
}

void TRtfTextStream::CloseGroup()
{
    // Once the count is back at 0, changes made in the uncopied groups are undone together.
    if (overflow_ > 0) {
        if (--overflow_ == 0)
            state_ = capState_;
        return;
    }
    if (stack_.empty())
        return; // a stray closing brace
    // An entry may end at its brace without a ';'. If it was stored already, pendingFont_ is -1
    // and this only resets the pending values.
    if (state_.destination == Destination::FontTable)
        CommitFont();
    state_ = stack_.back();
    stack_.pop_back();
    if (stack_.empty())
        lex_ = Lex::Done; // what follows the document's closing brace is not part of it
}

// Stores just the entry's code page: a supported \cpg, else the page of its charset, else 0. An
// entry without \f is dropped. The pending values are reset either way, so that one font's charset
// does not pass to the next.
void TRtfTextStream::CommitFont()
{
    if (pendingFont_ >= 0) {
        fontCodePages_.insert(pendingFont_, IsSupportedCodePage(pendingCpg_)
                                                ? pendingCpg_
                                                : CodePageOfCharset(pendingCharset_));
        cachedFont_ = -2;
    }
    pendingFont_ = -1;
    pendingCharset_ = -1;
    pendingCpg_ = 0;
}

void TRtfTextStream::EndParagraph()
{
    // A backslash before a line end comes here from any destination, and must not end a paragraph
    // from inside a table or a skipped group.
    if (state_.destination != Destination::Body)
        return;
    GiveParagraph();
}

// cachedFont_ is the number the cached page was found for, with -1 already replaced by the default
// font. A font missing from the table and one that declared no page both give 0, and so take the
// document's page.
int TRtfTextStream::CodePage()
{
    const int font = state_.font >= 0 ? state_.font : defaultFont_;
    if (font != cachedFont_) {
        cachedFont_ = font;
        const int declared = fontCodePages_.value(font, 0);
        cachedCodePage_ = declared != 0 ? declared : defaultCodePage_;
    }
    return cachedCodePage_;
}

} // namespace vorn
