#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

// The text of rich text, fed in chunks of any size, a paragraph at a time: what ParseRtf reads
// as the paragraphs' text (TRtfParagraph::Text), without building runs or keeping the document.
// A control word, a \'hh, a \uN and its fallback or a \bin may be split over chunks anywhere.
// Control words, group names and the content of the tables and other non-text destinations are
// never text; \'hh and 8-bit bytes are decoded in the current font's code page as ParseRtf does,
// \uN is its character with \uc's fallback skipped. Input that does not begin with "{\rtf" is
// plain Windows-1252 text, a paragraph per line, as for ParseRtf.
//
// The paragraph given to the sink lives until the sink returns.
class TRtfTextStream
{
public:
    using ParagraphSink = std::function<void(QStringView paragraph)>;
    using PieceSink = std::function<void(QStringView piece)>;

    explicit TRtfTextStream(ParagraphSink sink);
    // A paragraph that grows to pieceChars characters goes to piece as it is read, in pieces
    // of about that length, and what is left of it to the sink at its end (empty when nothing
    // is): however long a paragraph, it is never held whole.
    TRtfTextStream(ParagraphSink sink, qsizetype pieceChars, PieceSink piece);

    void Feed(QByteArrayView chunk);
    // The end of the input: a last paragraph with text and no \par is given too.
    void Finish();

private:
    enum class Lex : std::uint8_t
    {
        Start, // before "{\rtf" or plain text is known
        Text,
        Escape,  // after a backslash
        Letters, // a control word's name
        Minus,   // a '-' after the name, which is the parameter's only before a digit
        Digits,
        Hex1, // after \'
        Hex2,
        Bin, // the bytes of a \bin
        Plain,
        Done // after the document's closing brace
    };
    enum class Destination : std::uint8_t
    {
        Body,
        Skipped,
        FontTable,
        ColourTable
    };
    struct Group
    {
        Destination destination = Destination::Body;
        int font = -1;
        int unicodeSkip = 1;
    };

    bool WholeWord(const char*& p, const char* end);
    void Byte(char c);
    void TextByte(char c);
    void StartByte(char c);
    void PlainByte(char c);
    void Symbol(char c);
    void EndWord(char next);
    void Word(bool hasParam, int param);
    void BodyWord(std::uint8_t word, bool hasParam, int param);
    void Unicode(int n);
    void Character(char16_t ch);
    void HexByte(unsigned char byte);
    void OpenGroup();
    void CloseGroup();
    void CommitFont();
    void EndParagraph();
    void GiveParagraph();
    void Grown()
    {
        if (pieceChars_ > 0 && paragraph_.size() >= pieceChars_)
            GivePiece();
    }
    void GivePiece();
    int CodePage();
    bool MayChangeDestination() const { return stack_.size() + overflow_ >= 2; }

    ParagraphSink sink_;
    qsizetype pieceChars_ = 0;
    PieceSink piece_;
    bool inPieces_ = false; // a piece of the paragraph went out
    Lex lex_ = Lex::Start;
    QByteArray start_; // the bytes before the kind of input is known
    QString paragraph_;

    char word_[33] = {};
    int wordLength_ = 0; // beyond 32 counted only: no control word
    bool negative_ = false;
    bool hasParam_ = false;
    std::int64_t magnitude_ = 0;
    int hexHigh_ = 0;
    char hexFirst_ = 0;
    std::int64_t binLeft_ = 0;
    bool afterCr_ = false; // plain text: an LF right after a CR ends no other line

    std::vector<Group> stack_;
    Group state_;
    std::size_t overflow_ = 0;
    Group capState_;
    int pendingSkip_ = 0;

    int defaultCodePage_ = 1252;
    int defaultFont_ = 0;
    QHash<int, int> fontCodePages_; // declared code pages; 0 for the document's
    int pendingFont_ = -1;
    int pendingCharset_ = -1;
    int pendingCpg_ = 0;
    int cachedFont_ = -2;
    int cachedCodePage_ = 1252;
};

} // namespace vorn
