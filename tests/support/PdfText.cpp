/*
 * Pulls readable text out of PDF bytes in memory. The bytes are first cut into a table of numbered
 * objects. For each page object, references lead through the resources to a glyph map for each
 * font, and to the content stream, which is then read token by token. Glyph codes turn into text
 * through the font selected last, and text objects at about the same height join into one line. A
 * failed lookup gives empty data, so broken input yields less text, not an error.
 */
#include "support/PdfText.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace vorn::test {
namespace {

using CMap = QHash<uint, QString>;

// Latin-1 turns each byte into one character, so match offsets in the text are also valid offsets
// in the bytes. When a number occurs twice, the later object replaces the earlier one.
QHash<int, QByteArray> Objects(const QByteArray& pdf)
{
    QHash<int, QByteArray> objects;
    static const QRegularExpression start(QStringLiteral("(\\d+) 0 obj"));
    const QString text = QString::fromLatin1(pdf);
    for (auto it = start.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const qsizetype end = pdf.indexOf("endobj", m.capturedEnd());
        if (end > 0)
            objects.insert(m.captured(1).toInt(), pdf.mid(m.capturedEnd(), end - m.capturedEnd()));
    }
    return objects;
}

// Returns the bytes between the two stream keywords, inflated when the dictionary before them
// names FlateDecode, and empty when there is no stream.
QByteArray StreamOf(const QByteArray& object)
{
    qsizetype begin = object.indexOf("stream");
    const qsizetype end = object.lastIndexOf("endstream");
    if (begin < 0 || end < begin)
        return {};
    // Six is the length of "stream". The line break after it, CR LF or LF, belongs to the keyword
    // and would spoil the zlib header if kept.
    begin += 6;
    if (object.at(begin) == '\r')
        ++begin;
    if (object.at(begin) == '\n')
        ++begin;
    QByteArray data = object.mid(begin, end - begin);
    if (!object.left(begin).contains("/FlateDecode"))
        return data;
    // qUncompress wants the zlib stream after a size guess; it grows the buffer past it.
    const quint32 guess = quint32(data.size()) * 8;
    // qUncompress reads the guess as four bytes, highest first: 100 bytes of data give 800, framed
    // as 00 00 03 20.
    QByteArray framed(4, '\0');
    for (int i = 0; i < 4; ++i)
        framed[i] = char((guess >> (24 - 8 * i)) & 0xff);
    return qUncompress(framed + data);
}

// For the key "/Contents", the text "/Contents 5 0 R" gives 5. Without a match it gives -1, a
// number no object has, so looking it up yields an empty object.
int Reference(const QByteArray& text, const QByteArray& key)
{
    const QRegularExpression re(QRegularExpression::escape(QString::fromLatin1(key)) +
                                QStringLiteral("\\s+(\\d+) 0 R"));
    const auto m = re.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Each four hex digits are one UTF-16 unit: "00410042" becomes "AB", and a surrogate pair comes
// out as its two units. Fewer than four digits left at the end are dropped.
QString Utf16Hex(const QString& hex)
{
    QString out;
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        out += QChar(char16_t(hex.mid(i, 4).toUInt(nullptr, 16)));
    return out;
}

CMap ParseCMap(const QByteArray& stream)
{
    CMap map;
    const QString text = QString::fromLatin1(stream);
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<[0-9A-Fa-f]+>|\\[[^\\]]*\\])"));
    static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    // Ranges go in first, so a bfchar entry for the same code replaces the one from a range.
    for (const char* section : {"bfrange", "bfchar"}) {
        const QString begin = QStringLiteral("begin") + QLatin1String(section);
        const QString end = QStringLiteral("end") + QLatin1String(section);
        for (qsizetype at = text.indexOf(begin); at >= 0; at = text.indexOf(begin, at + 1)) {
            const QString body =
                text.mid(at + begin.size(), text.indexOf(end, at) - at - begin.size());
            if (QLatin1String(section) == QLatin1String("bfchar")) {
                for (auto it = single.globalMatch(body); it.hasNext();) {
                    const auto m = it.next();
                    map.insert(m.captured(1).toUInt(nullptr, 16), Utf16Hex(m.captured(2)));
                }
                continue;
            }
            for (auto it = range.globalMatch(body); it.hasNext();) {
                const auto m = it.next();
                const uint first = m.captured(1).toUInt(nullptr, 16);
                const uint last = m.captured(2).toUInt(nullptr, 16);
                const QString target = m.captured(3);
                // A bracketed target lists one string per code: <0003> <0005> [<0041> <0042>
                // <0043>] maps 3 to A, 4 to B and 5 to C. The shorter of list and range ends the
                // loop.
                if (target.startsWith(QLatin1Char('['))) {
                    uint code = first;
                    for (auto t = hex.globalMatch(target); t.hasNext() && code <= last; ++code)
                        map.insert(code, Utf16Hex(t.next().captured(1)));
                } else {
                    // A single target counts up with the code: <0003> <0005> <0041> also maps 3, 4
                    // and 5 to A, B and C.
                    const uint base = target.mid(1, target.size() - 2).toUInt(nullptr, 16);
                    for (uint code = first; code <= last; ++code)
                        map.insert(code, QString(QChar(char16_t(base + code - first))));
                }
            }
        }
    }
    return map;
}

} // namespace

QStringList PdfTextLines(const QByteArray& pdf)
{
    const QHash<int, QByteArray> objects = Objects(pdf);
    QStringList lines;
    static const QRegularExpression fontEntry(QStringLiteral("/(\\w+)\\s+(\\d+) 0 R"));
    // Capture 1 is a font name, 2 a hex string, 3 an operator, 4 and 5 the x and y of a Td move.
    // The loop below tells the tokens apart by which capture is filled.
    static const QRegularExpression token(
        QStringLiteral("/(\\w+)\\s+[\\d.]+\\s+Tf|<([0-9A-Fa-f]*)>|\\b(BT|ET|Tj|TJ)\\b|"
                       "(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+Td"));
    // QHash has no fixed order, so the numbers are sorted to give the same page order in every
    // run.
    const QList<int> ids = [&] {
        QList<int> k = objects.keys();
        std::sort(k.begin(), k.end());
        return k;
    }();
    for (int id : ids) {
        const QByteArray& page = objects[id];
        // "/Type /Page" is also the beginning of "/Type /Pages", so the page tree nodes have to be
        // ruled out separately.
        if (!page.contains("/Type /Page") || page.contains("/Type /Pages"))
            continue;
        // The page's fonts: resource name to glyph map.
        QHash<QString, CMap> fonts;
        const QByteArray resources = objects.value(Reference(page, "/Resources"));
        const qsizetype fontAt = resources.indexOf("/Font");
        if (fontAt >= 0) {
            const QString dict = QString::fromLatin1(
                resources.mid(fontAt, resources.indexOf(">>", fontAt) - fontAt));
            for (auto it = fontEntry.globalMatch(dict); it.hasNext();) {
                const auto m = it.next();
                const QByteArray font = objects.value(m.captured(2).toInt());
                fonts.insert(m.captured(1),
                             ParseCMap(StreamOf(objects.value(Reference(font, "/ToUnicode")))));
            }
        }
        const QString content =
            QString::fromLatin1(StreamOf(objects.value(Reference(page, "/Contents"))));
        // Points into fonts, which must not change while the content is read. While it is null,
        // glyphs are skipped.
        const CMap* font = nullptr;
        QString line;
        QString pending;
        // Qt starts each text object at its place on the page, and a line of one paragraph
        // with several formats is several objects at one height.
        std::optional<double> lineY;
        bool firstMove = false;
        for (auto it = token.globalMatch(content); it.hasNext();) {
            const auto m = it.next();
            if (!m.captured(1).isEmpty()) {
                const auto f = fonts.constFind(m.captured(1));
                font = f == fonts.cend() ? nullptr : &f.value();
            } else if (m.capturedLength(2) > 0 || m.captured(0) == QLatin1String("<>")) {
                const QString hex = m.captured(2);
                for (qsizetype i = 0; font && i + 4 <= hex.size(); i += 4)
                    pending += font->value(hex.mid(i, 4).toUInt(nullptr, 16));
            } else if (m.captured(3) == QLatin1String("Tj") ||
                       m.captured(3) == QLatin1String("TJ")) {
                // Strings come before the operator that shows them, so they wait in pending; an
                // array such as [<0003> -20 <0004>] TJ adds both at once.
                line += pending;
                pending.clear();
            } else if (m.captured(3) == QLatin1String("BT")) {
                firstMove = true;
            } else if (!m.captured(5).isEmpty()) {
                // Only the first move after BT places the object; later ones move within it and
                // must not break the line. With the last height at 100, an object at 100.2
                // continues the line and one at 120 starts a new one.
                if (firstMove) {
                    const double y = m.captured(5).toDouble();
                    if (lineY && std::abs(*lineY - y) > 0.5) {
                        lines.append(line);
                        line.clear();
                    }
                    lineY = y;
                }
                firstMove = false;
            }
        }
        // The last line has no following object to push it out. A page where no text object was
        // placed adds nothing.
        if (lineY)
            lines.append(line);
    }
    // Qt's engine maps the space glyph back to a tab.
    for (QString& l : lines)
        l.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return lines;
}

} // namespace vorn::test
