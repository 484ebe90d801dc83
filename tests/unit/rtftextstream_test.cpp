/*
 * Feeds RTF and plain text to TRtfTextStream and compares the paragraph texts it gives out with
 * what ParseRtf finds in the same bytes. The chunks are views into one buffer, passed to Feed in
 * order, and Finish must follow the last of them. The case table also holds the expected lines, so
 * stream and reader are both held to a fixed result and not only to each other. The last tests
 * take written logs and one very long paragraph instead of the table.
 */
#include "formats/RtfParser.h"
#include "formats/RtfTextStream.h"
#include "formats/RtfWriter.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

QStringList Lines(const QList<QByteArrayView>& chunks)
{
    QStringList lines;
    TRtfTextStream stream([&lines](QStringView p) { lines.append(p.toString()); });
    for (const QByteArrayView chunk : chunks)
        stream.Feed(chunk);
    // Only Finish tells the stream that the input is over: with "a\par tail" fed in chunks,
    // nothing before it shows that "tail" is complete.
    stream.Finish();
    return lines;
}

// The paragraphs put together from their pieces and rests.
QStringList LinesInPieces(const QList<QByteArrayView>& chunks, qsizetype pieceChars)
{
    // Pieces gather until the rest of their paragraph arrives: pieces "re" and "d " followed by
    // the rest "par" make the line "red par".
    QStringList lines;
    QString pieces;
    TRtfTextStream stream(
        [&](QStringView rest) {
            lines.append(pieces + rest.toString());
            // Without this the next paragraph would start with the text of this one.
            pieces.clear();
        },
        pieceChars, [&pieces](QStringView piece) { pieces += piece; });
    for (const QByteArrayView chunk : chunks)
        stream.Feed(chunk);
    stream.Finish();
    return lines;
}

QStringList ReaderLines(QByteArrayView rtf)
{
    QStringList lines;
    // The loop refers to a member of the temporary document, which keeps that whole document alive
    // until the loop ends.
    for (const TRtfParagraph& p : ParseRtf(rtf).paragraphs)
        lines.append(p.Text());
    return lines;
}

// The separator keeps empty paragraphs visible in a failure message: "a", "" and "b" show two bars
// with blanks between.
std::string Show(const QStringList& lines)
{
    return lines.join(QStringLiteral(" | ")).toStdString();
}

struct Case
{
    const char* name;
    QByteArray rtf;
    // One entry per paragraph, with an empty string for an empty paragraph.
    QStringList lines;
};

// Leaves the outer group open, so each case adds its own closing brace. It must stay above kCases,
// whose rows copy it during initialisation.
const QByteArray kTables =
    R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fnil\fcharset0 Tahoma;}}{\colortbl ;\red11\green119\blue14;\red106\green106\blue106;})"
    "\r\n";

const Case kCases[] = {
    {"tables and control words are no text",
     kTables + R"(\viewkind4\uc1\pard\li160\plain\f0\fs20\cf1\b red\b0  par\par)"
               "\r\n}\r\n",
     {QStringLiteral("red par")}},
    {"hex escapes and unicode with their fallback",
     kTables + R"(\pard caf\'e9 caf\u233?\u8364? \uc2\u233xy!\uc0\u233 z\par })",
     {QStringLiteral(u"café café€ é!éz")}},
    {"a negative unicode and a pair of surrogates",
     kTables + R"(\pard\u-10179?\u-8704?\u-257?\par })",
     {QStringLiteral(u"\U0001F600\uFEFF")}},
    {"escaped symbols, tabs, lines and named characters",
     R"({\rtf1 \\ \{\}\~\tab a\line b\emdash\bullet\par })",
     {QStringLiteral(u"\\ {}\u00A0\ta\u2028b\u2014\u2022")}},
    {"skipped destinations",
     R"({\rtf1{\*\generator Msftedit;}{\info{\title par}{\author red}})"
     R"({\stylesheet{\s0 Normal;}}{\*\unknown {x}}seen\par })",
     {QStringLiteral("seen")}},
    {"the font's code page and the document's",
     R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 A;}{\f1\fcharset238 B;}{\f2\cpg1253 C;}})"
     R"(\'cf\f1\'b9\f2\'e1\plain\'cf\par })",
     {QStringLiteral(u"ПąαП")}},
    {"paragraph ends: \\par, escaped line break, empty paragraphs, none at the end",
     "{\\rtf1 a\\par\\par b\\\r\nc\\page d\\par }",
     {QStringLiteral("a"), QString(), QStringLiteral("b"), QStringLiteral("c"),
      QStringLiteral("d")}},
    {"a last paragraph without \\par, and no closing brace",
     "{\\rtf1 a\\par tail",
     {QStringLiteral("a"), QStringLiteral("tail")}},
    {"nothing after the document's closing brace",
     "{\\rtf1 a\\par}b\\par c",
     {QStringLiteral("a")}},
    {"binary data is skipped", "{\\rtf1 x\\bin5 {\\'e}y\\bin2ab\\par }", {QStringLiteral("xy")}},
    {"a minus that is no parameter, a bad escape, a long unknown word",
     "{\\rtf1 \\par-1\\par-x \\'4z\\'g\\abcdefghijabcdefghijabcdefghijabcdefghij y\\foo z\\par }",
     {QString(), QString(), QStringLiteral("-x 4zgyz")}},
    {"a word cut by the end of the input",
     "{\\rtf1 a\\par b\\par",
     {QStringLiteral("a"), QStringLiteral("b")}},
    {"plain text, a paragraph per line",
     "  one\r\ntwo\rthree\n\ncaf\xe9\x01\tend",
     {QStringLiteral("  one"), QStringLiteral("two"), QStringLiteral("three"), QString(),
      QStringLiteral(u"café\tend")}},
    {"too short to be rich text", "{\\rt", {QStringLiteral("{\\rt")}},
    {"blanks before the opening are text, as for the reader",
     " \r\n{\\rtf1 x\\par }",
     {QStringLiteral(" x")}},
};

// gtest finds this through the namespace of Case and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class RtfTextStreamCases : public ::testing::TestWithParam<Case>
{
};

// Every case read whole, a byte at a time and split in two at every byte.
TEST_P(RtfTextStreamCases, GivesTheReadersTextWhereverTheChunksBreak)
{
    const Case& c = GetParam();
    const QByteArrayView rtf(c.rtf);
    EXPECT_EQ(ReaderLines(rtf), c.lines) << Show(ReaderLines(rtf));
    EXPECT_EQ(Lines({rtf}), c.lines) << Show(Lines({rtf}));
    QList<QByteArrayView> bytes;
    for (qsizetype i = 0; i < rtf.size(); ++i)
        bytes.append(rtf.sliced(i, 1));
    EXPECT_EQ(Lines(bytes), c.lines) << "a byte at a time: " << Show(Lines(bytes));
    // The range includes both ends, so the first and the last split also feed an empty chunk.
    for (qsizetype i = 0; i <= rtf.size(); ++i) {
        const QStringList split = Lines({rtf.first(i), rtf.sliced(i)});
        // Stops at the first bad position; otherwise one fault could be reported for nearly every
        // byte.
        ASSERT_EQ(split, c.lines) << "split at " << i << ": " << Show(split);
    }
    // Long paragraphs in pieces, however the chunks break.
    for (const qsizetype piece : {1, 3}) {
        EXPECT_EQ(LinesInPieces({rtf}, piece), c.lines) << "pieces of " << piece;
        EXPECT_EQ(LinesInPieces(bytes, piece), c.lines) << "pieces of " << piece << ", bytes";
    }
}

// The case names hold blanks and punctuation, which gtest does not accept in test names, so the
// row's index is used. A row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(, RtfTextStreamCases, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return "Case" + std::to_string(row.index); });

// A log as the program writes it, with every character class the writer escapes, read in
// chunks of awkward sizes.
TEST(RtfTextStream, ReadsTheWritersLogsAsTheReaderDoes)
{
    TRtfDocument doc;
    const QStringList texts = {
        QStringLiteral("--------------- 2004-05-01 09:05 ---------------"),
        QStringLiteral(u"za pięć minut – café € 😀 {x} \\o/"),
        QStringLiteral(u"Привет!\tline\nbreak"),
        QString(),
        QStringLiteral("\\par \\red0 \\'e9"),
    };
    for (const QString& t : texts)
        doc.paragraphs.append({{{t, 1, false, 0}}, 160});
    // The runs use colour 1, so the table needs a second entry.
    doc.colours = {TRtfColour{0, 0, 0, true}, TRtfColour{1, 2, 3, false}};
    const QByteArray rtf = WriteRtf(doc);
    // Compared with the reader's lines and not with texts, because the \n in one of them is
    // written as \line and comes back as U+2028.
    const QStringList expected = ReaderLines(rtf);
    ASSERT_EQ(expected.size(), texts.size());
    for (const qsizetype size : {1, 2, 3, 7, 64}) {
        QList<QByteArrayView> chunks;
        for (qsizetype i = 0; i < rtf.size(); i += size)
            chunks.append(QByteArrayView(rtf).sliced(i, std::min(size, rtf.size() - i)));
        EXPECT_EQ(Lines(chunks), expected) << "chunks of " << size;
    }
}

// A paragraph of any length goes out in pieces of about the length asked for, never whole.
TEST(RtfTextStream, AnEndlessParagraphIsNeverHeldWhole)
{
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < 2000; ++i)
        rtf += "caf\\'e9 \\u8364? {\\b x}";
    rtf += "\\par }";
    const QString expected = ReaderLines(rtf).join(QLatin1Char('|'));
    // Each round gives the eight characters "café € x". A second paragraph would add a '|' and
    // break the count.
    ASSERT_EQ(expected.size(), 2000 * 8);
    constexpr qsizetype kChunk = 64;
    constexpr qsizetype kPiece = 100;
    QString joined;
    qsizetype longest = 0;
    // Serves for pieces and for the rest, so the longest text of either kind is measured and
    // nothing is missing from joined.
    const auto take = [&](QStringView text) {
        longest = std::max(longest, text.size());
        joined += text;
    };
    TRtfTextStream stream(take, kPiece, take);
    for (qsizetype i = 0; i < rtf.size(); i += kChunk)
        stream.Feed(QByteArrayView(rtf).sliced(i, std::min(kChunk, rtf.size() - i)));
    stream.Finish();
    EXPECT_EQ(joined, expected);
    // The slack is one chunk: 64 bytes of this input cannot hold more than 64 characters. The
    // whole paragraph has 16000, far over the 164 allowed.
    EXPECT_LE(longest, kPiece + kChunk);
}

} // namespace
