#include "formats/RtfWriter.h"

#include "formats/CodePageTables.h"
#include "formats/HexDigit.h"

#include <QList>

namespace vorn {
namespace {

constexpr int kCodePage = 1252;
constexpr char kHex[] = "0123456789abcdef";

void AppendNumber(QByteArray& out, int n)
{
    out += QByteArray::number(n);
}

void AppendHexByte(QByteArray& out, int byte)
{
    out += "\\'";
    out += kHex[(byte >> 4) & 0xF];
    out += kHex[byte & 0xF];
}

void AppendUnicode(QByteArray& out, char16_t unit)
{
    out += "\\u";
    AppendNumber(out, static_cast<std::int16_t>(unit));
    out += '?';
}

void AppendText(QByteArray& out, QStringView text)
{
    for (const QChar qc : text) {
        const char16_t ch = qc.unicode();
        switch (ch) {
        case u'\\':
        case u'{':
        case u'}':
            out += '\\';
            out += static_cast<char>(ch);
            continue;
        case u'\t':
            out += "\\tab ";
            continue;
        case u'\r':
        case u'\n':
        case u'\u2028':
        case u'\u2029':
            out += "\\line ";
            continue;
        default:
            break;
        }
        if (ch >= 0x20 && ch < 0x7F) {
            out += static_cast<char>(ch);
            continue;
        }
        const int byte = ch >= 0x80 ? EncodeCodePageChar(kCodePage, ch) : -1;
        if (byte >= 0)
            AppendHexByte(out, byte);
        else
            AppendUnicode(out, ch);
    }
}

void AppendFontName(QByteArray& out, const QString& name)
{
    QByteArray escaped;
    AppendText(escaped, name);
    // A ';' ends the font table entry.
    escaped.replace(';', "\\'3b");
    out += escaped;
}

void AppendColourTable(QByteArray& out, const QList<TRtfColour>& colours)
{
    out += "{\\colortbl ";
    for (const TRtfColour& c : colours) {
        if (!c.automatic) {
            out += "\\red";
            AppendNumber(out, c.red);
            out += "\\green";
            AppendNumber(out, c.green);
            out += "\\blue";
            AppendNumber(out, c.blue);
        }
        out += ';';
    }
    out += "}\r\n";
}

void AppendParagraph(QByteArray& out, const TRtfDocument& document, const TRtfParagraph& paragraph)
{
    out += "\\pard";
    if (paragraph.leftIndentTwips != 0) {
        out += "\\li";
        AppendNumber(out, paragraph.leftIndentTwips);
    }
    out += "\\plain\\f0";
    if (document.fontHalfPoints > 0) {
        out += "\\fs";
        AppendNumber(out, document.fontHalfPoints);
    }

    int colour = 0;
    bool bold = false;
    int size = document.fontHalfPoints;
    bool delimit = true; // the last thing written is a control word that a letter would extend
    for (const TRtfRun& run : paragraph.runs) {
        if (run.text.isEmpty())
            continue;
        const int runColour =
            run.colour > 0 && run.colour < document.colours.size() ? run.colour : 0;
        if (runColour != colour) {
            colour = runColour;
            out += "\\cf";
            AppendNumber(out, colour);
            delimit = true;
        }
        if (run.bold != bold) {
            bold = run.bold;
            out += bold ? "\\b" : "\\b0";
            delimit = true;
        }
        const int runSize = run.fontHalfPoints > 0 ? run.fontHalfPoints : document.fontHalfPoints;
        if (runSize > 0 && runSize != size) {
            size = runSize;
            out += "\\fs";
            AppendNumber(out, size);
            delimit = true;
        }
        if (delimit)
            out += ' ';
        AppendText(out, run.text);
        delimit = false;
    }
    out += "\\par\r\n";
}

QList<QByteArrayView> SplitLines(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(text.sliced(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a log's header has our \'hh read as Windows-1252: the document is \ansi (or names no
// character set) in code page 1252 (\ansicpg1252 or none), and font 0, which every body of ours
// selects, declares the ANSI character set and no other code page. A header that says anything
// else, or that this cannot follow (no font table before the text), counts as another code page.
bool ReadsOurBytes(QByteArrayView history)
{
    bool ansi = true;
    int codePage = kCodePage;
    int depth = 0;
    int fontTableDepth = 0; // the font table's group, 0 before it
    int font = -1;          // the font table entry being read
    bool fontZero = false;
    int fontZeroCharset = -1;
    int fontZeroCodePage = 0;
    for (qsizetype i = 0; i < history.size();) {
        const char c = history[i++];
        if (c == '{') {
            ++depth;
            continue;
        }
        if (c == '}') {
            if (depth == fontTableDepth || --depth <= 0)
                break; // the font table or the document has ended
            continue;
        }
        if (c != '\\') {
            if (fontTableDepth != 0 && c == ';')
                font = -1;
            else if (fontTableDepth == 0 && depth <= 1 && c != '\r' && c != '\n' && c != ' ')
                break; // text: the body has begun
            continue;
        }
        const qsizetype start = i;
        while (i < history.size() && IsLetter(history[i]))
            ++i;
        const QByteArrayView word = history.sliced(start, i - start);
        if (word.isEmpty()) { // a control symbol
            if (i < history.size() && history[i] == '\'' && fontTableDepth == 0 && depth <= 1)
                break;
            ++i;
            continue;
        }
        const qsizetype digits = i;
        if (i + 1 < history.size() && history[i] == '-' && IsDigit(history[i + 1]))
            ++i;
        while (i < history.size() && IsDigit(history[i]))
            ++i;
        const int param = history.sliced(digits, i - digits).toInt();

        if (fontTableDepth == 0) {
            if (word == "mac" || word == "pc" || word == "pca")
                ansi = false;
            else if (word == "ansicpg")
                codePage = param;
            else if (word == "fonttbl")
                fontTableDepth = depth;
        } else if (word == "f") {
            font = param;
            fontZero = fontZero || font == 0;
        } else if (font == 0 && word == "fcharset") {
            fontZeroCharset = param;
        } else if (font == 0 && word == "cpg") {
            fontZeroCodePage = param;
        }
    }
    return ansi && codePage == kCodePage && fontZero && fontZeroCharset == 0 &&
           (fontZeroCodePage == 0 || fontZeroCodePage == kCodePage);
}

// A line of our body with its \'hh, the Windows-1252 bytes of AppendText, as \uN instead.
void AppendAsUnicode(QByteArray& out, QByteArrayView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        if (line[i + 1] == '\'' && i + 3 < line.size()) {
            const int high = HexDigitValue(line[i + 2]);
            const int low = HexDigitValue(line[i + 3]);
            if (high >= 0 && low >= 0) {
                AppendUnicode(out, DecodeCodePageByte(kCodePage,
                                                      static_cast<unsigned char>(high * 16 + low)));
                i += 3;
                continue;
            }
        }
        // An escaped \ { } or a word's first letter: the pair as it is, so that an escaped
        // backslash is never taken for the start of a \'hh.
        out += line[i];
        out += line[++i];
    }
}

} // namespace

QByteArray WriteRtfBodyOpening()
{
    return "\\viewkind4\\uc1";
}

QByteArray WriteRtfParagraphs(const TRtfDocument& document)
{
    QByteArray out;
    for (const TRtfParagraph& paragraph : document.paragraphs)
        AppendParagraph(out, document, paragraph);
    return out;
}

QByteArray WriteRtfBody(const TRtfDocument& document)
{
    QByteArray out = WriteRtfBodyOpening();
    if (document.paragraphs.isEmpty()) {
        out += "\\pard\\plain\\f0\r\n";
        return out;
    }
    out += WriteRtfParagraphs(document);
    return out;
}

QByteArray WriteRtfHeader(const TRtfDocument& document)
{
    QByteArray out = R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 )";
    AppendFontName(out, document.fontName);
    out += ";}}\r\n";
    AppendColourTable(out, document.colours);
    return out;
}

QByteArray WriteRtfClosing()
{
    return "}\r\n";
}

QByteArray WriteRtf(const TRtfDocument& document)
{
    return WriteRtfHeader(document) + WriteRtfBody(document) + WriteRtfClosing();
}

QByteArray AppendRtfConversation(QByteArrayView history, QByteArrayView conversation)
{
    QList<QByteArrayView> lines = SplitLines(history);
    if (!lines.isEmpty())
        lines.removeLast();
    QByteArray out;
    for (const QByteArrayView line : lines) {
        out += line;
        out += "\r\n";
    }
    out += "\\par \r\n";

    const bool asUnicode = !ReadsOurBytes(history);
    const QList<QByteArrayView> added = SplitLines(conversation);
    for (qsizetype i = 2; i < added.size(); ++i) {
        if (asUnicode)
            AppendAsUnicode(out, added[i]);
        else
            out += added[i];
        out += "\r\n";
    }
    return out;
}

} // namespace vorn
