/*
 * Turns a document of styled paragraphs into RTF bytes, and joins two such outputs into one.
 * WriteRtf writes the font table, the colour table and then the body, whose runs name colours by
 * table position. The line breaks after the header, the colour table and each paragraph matter,
 * since AppendRtfConversation joins outputs by counting lines.
 */
#include "platform/RtfWriter.h"

#include "platform/CodePageTables.h"

#include <QList>

namespace vorn {
namespace {

constexpr int kCodePage = 1252;
constexpr char kHex[] = "0123456789abcdef";

void appendNumber(QByteArray& out, int n)
{
    out += QByteArray::number(n);
}

void appendHexByte(QByteArray& out, int byte)
{
    out += "\\'";
    out += kHex[(byte >> 4) & 0xF];
    out += kHex[byte & 0xF];
}

void appendUnicode(QByteArray& out, char16_t unit)
{
    out += "\\u";
    appendNumber(out, static_cast<std::int16_t>(unit));
    out += '?';
}

void appendText(QByteArray& out, QStringView text)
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
            appendHexByte(out, byte);
        else
            appendUnicode(out, ch);
    }
}

void appendFontName(QByteArray& out, const QString& name)
{
    // Escaped apart from out, and before the ';' is replaced, as appendText would double the
    // backslash of \'3b.
    QByteArray escaped;
    appendText(escaped, name);
    // A ';' ends the font table entry.
    escaped.replace(';', "\\'3b");
    out += escaped;
}

void appendColourTable(QByteArray& out, const QList<RtfColour>& colours)
{
    out += "{\\colortbl ";
    for (const RtfColour& c : colours) {
        // An automatic colour is a bare ';' that still takes its place, so later colours keep
        // their index.
        if (!c.automatic) {
            out += "\\red";
            appendNumber(out, c.red);
            out += "\\green";
            appendNumber(out, c.green);
            out += "\\blue";
            appendNumber(out, c.blue);
        }
        out += ';';
    }
    out += "}\r\n";
}

void appendParagraph(QByteArray& out, const RtfDocument& document, const RtfParagraph& paragraph)
{
    out += "\\pard";
    if (paragraph.leftIndentTwips != 0) {
        out += "\\li";
        appendNumber(out, paragraph.leftIndentTwips);
    }
    out += "\\plain\\f0";
    if (document.fontHalfPoints > 0) {
        out += "\\fs";
        appendNumber(out, document.fontHalfPoints);
    }

    int colour = 0;
    bool bold = false;
    int size = document.fontHalfPoints;
    bool delimit = true; // the last thing written is a control word that a letter would extend
    for (const RtfRun& run : paragraph.runs) {
        if (run.text.isEmpty())
            continue;
        const int runColour =
            run.colour > 0 && run.colour < document.colours.size() ? run.colour : 0;
        if (runColour != colour) {
            colour = runColour;
            out += "\\cf";
            appendNumber(out, colour);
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
            appendNumber(out, size);
            delimit = true;
        }
        // The reader swallows this space: without it, \b0 before the text "5" would read as \b05.
        // After plain text it would show as a real space.
        if (delimit)
            out += ' ';
        appendText(out, run.text);
        delimit = false;
    }
    out += "\\par\r\n";
}

// The lines are views into text, which must outlive them. "a\r\n\nb\n" gives "a", "" and "b": a
// final break starts no further line.
QList<QByteArrayView> splitLines(QByteArrayView text)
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

} // namespace

QByteArray WriteRtfBody(const RtfDocument& document)
{
    QByteArray out = "\\viewkind4\\uc1";
    if (document.paragraphs.isEmpty()) {
        out += "\\pard\\plain\\f0\r\n";
        return out;
    }
    for (const RtfParagraph& paragraph : document.paragraphs)
        appendParagraph(out, document, paragraph);
    return out;
}

QByteArray WriteRtf(const RtfDocument& document)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 ";
    appendFontName(out, document.fontName);
    out += ";}}\r\n";
    appendColourTable(out, document.colours);
    out += WriteRtfBody(document);
    out += "}\r\n";
    return out;
}

// Drops the history's last line, its closing brace, and skips the conversation's first two, the
// font header and the colour table; the conversation's own last brace closes the whole. Its colour
// numbers then refer to the history's table, so both need the same one.
QByteArray AppendRtfConversation(QByteArrayView history, QByteArrayView conversation)
{
    QList<QByteArrayView> lines = splitLines(history);
    if (!lines.isEmpty())
        lines.removeLast();
    lines.append("\\par ");
    const QList<QByteArrayView> added = splitLines(conversation);
    for (qsizetype i = 2; i < added.size(); ++i)
        lines.append(added[i]);

    QByteArray out;
    for (const QByteArrayView line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

} // namespace vorn
