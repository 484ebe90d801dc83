/*
 * Checks the bytes that WriteRtf and WriteRtfBody produce, and that ParseRtf turns them back into
 * the same document. A sample conversation of six paragraphs is the shared input, and several line
 * and paragraph counts rest on that number. AppendRtfConversation is then tested on such files: it
 * must leave one header and one closing brace however often a conversation is added. The reader's
 * paragraph-by-paragraph form is compared with its whole-document form on the way.
 */
#include "conversations/HistoryColours.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace vorn {
namespace {

// The outer group opened here stays open until the "}" on the file's last line.
const QByteArray kLine1 =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}";
// The empty entry before the first semicolon is colour 0, so the four listed colours are \cf1 to
// \cf4.
const QByteArray kLine2 = "{\\colortbl ;\\red11\\green119\\blue14;\\red106\\green106\\blue106;"
                          "\\red7\\green62\\blue122;\\red128\\green128\\blue128;}";

// The last value matches the \fs20 in the written lines.
TRtfRun run(const QString& text, int colour, bool bold = false)
{
    return TRtfRun{text, colour, bold, 20};
}

// An indent of 160 is written as \li160, while 0 writes no \li.
TRtfParagraph paragraph(QList<TRtfRun> runs, int indent = 0)
{
    return TRtfParagraph{std::move(runs), indent};
}

// A conversation as the chat window shows it: header, empty paragraph, two whisper entries.
TRtfDocument conversation(const QString& sent, const QString& received)
{
    // Brings the font and the colour table that the runs' colour numbers refer to; only the
    // paragraphs are set here.
    TRtfDocument doc = HistoryDocument();
    doc.paragraphs = {
        paragraph({run(QStringLiteral("---------------"), HistoryReceived),
                   run(QStringLiteral(" "), HistoryDefault),
                   run(QStringLiteral("2004-05-01 09:05"), HistorySent),
                   run(QStringLiteral(" "), HistoryDefault),
                   run(QStringLiteral("---------------"), HistoryReceived)}),
        paragraph({}),
        paragraph({run(QStringLiteral("me (2004-05-01 09:06)"), HistorySpeaker, true)}),
        paragraph({run(sent, HistorySent)}, 160),
        paragraph({run(QStringLiteral("Żaneta (2004-05-01 09:07)"), HistorySpeaker, true)}),
        paragraph({run(received, HistoryReceived)}, 160),
    };
    return doc;
}

// Splits at \n alone and then demands a \r before each break, so a bare \n or a stray \r fails.
// "a\r\nb\r\n" splits into "a\r", "b\r" and an empty last part, which is dropped.
QList<QByteArray> crlfLines(const QByteArray& file)
{
    QList<QByteArray> lines = file.split('\n');
    EXPECT_TRUE(lines.last().isEmpty()) << "the file ends with a line break";
    lines.removeLast();
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        line.chop(1);
        EXPECT_FALSE(line.contains('\r')) << line.constData();
    }
    return lines;
}

TEST(RtfWriter, KeepsTheHistoryLogLineStructure)
{
    const QByteArray file = WriteRtf(conversation(QStringLiteral("hi"), QStringLiteral("hello")));
    const QList<QByteArray> lines = crlfLines(file);
    // Two header lines, one line per paragraph and the closing brace.
    ASSERT_EQ(lines.size(), 2 + 6 + 1);
    EXPECT_EQ(lines[0], kLine1);
    EXPECT_EQ(lines[1], kLine2);
    EXPECT_TRUE(lines[2].startsWith("\\viewkind4\\uc1\\pard")) << lines[2].constData();
    for (qsizetype i = 2; i < lines.size() - 1; ++i) {
        EXPECT_TRUE(lines[i].contains("\\pard") && lines[i].contains("\\plain\\f0\\fs20"))
            << "every body line sets its formatting from scratch: " << lines[i].constData();
        EXPECT_TRUE(lines[i].endsWith("\\par")) << lines[i].constData();
    }
    EXPECT_EQ(lines.last(), "}");
    for (const char c : file)
        EXPECT_GE(c, 0) << "the file is 7-bit";
}

TEST(RtfWriter, WritesFormattingAsControlWords)
{
    const QByteArray body = WriteRtfBody(conversation(QStringLiteral("hi"), QStringLiteral("yo")));
    // Of the two blanks after \cf2 the first ends the control word and the second is the run's
    // text. The empty paragraph sets its font and size but names no colour.
    EXPECT_EQ(body, "\\viewkind4\\uc1"
                    "\\pard\\plain\\f0\\fs20\\cf1 ---------------\\cf2  \\cf3 2004-05-01 09:05"
                    "\\cf2  \\cf1 ---------------\\par\r\n"
                    "\\pard\\plain\\f0\\fs20\\par\r\n"
                    "\\pard\\plain\\f0\\fs20\\cf4\\b me (2004-05-01 09:06)\\par\r\n"
                    "\\pard\\li160\\plain\\f0\\fs20\\cf3 hi\\par\r\n"
                    "\\pard\\plain\\f0\\fs20\\cf4\\b \\u379?aneta (2004-05-01 09:07)\\par\r\n"
                    "\\pard\\li160\\plain\\f0\\fs20\\cf1 yo\\par\r\n");
}

struct EscapeCase
{
    // Ends at the first zero unit, so a case cannot hold U+0000 itself.
    const char16_t* text;
    const char* rtf;
};

class RtfWriterEscape : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(RtfWriterEscape, WritesText)
{
    TRtfDocument doc;
    // Colour 0 without bold writes no \cf and no \b, which keeps the text before the escaped part
    // the same in every case.
    doc.paragraphs = {paragraph({TRtfRun{QString::fromUtf16(GetParam().text), 0, false, 0}})};
    EXPECT_EQ(WriteRtfBody(doc), QByteArray("\\viewkind4\\uc1\\pard\\plain\\f0\\fs20 ") +
                                     GetParam().rtf + "\\par\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Characters, RtfWriterEscape,
    ::testing::Values(EscapeCase{u"a\\b{c}d", "a\\\\b\\{c\\}d"},
                      EscapeCase{u"caf\u00E9 \u00A0\u00FF", "caf\\'e9 \\'a0\\'ff"},
                      EscapeCase{u"\u20AC\u2019\u0160", "\\'80\\'92\\'8a"}, // in 1252's 0x80-0x9F
                      EscapeCase{u"\u0105\u0142", "\\u261?\\u322?"},        // Polish, not in 1252
                      EscapeCase{u"\u0081\u009D", "\\u129?\\u157?"},        // unassigned in 1252
                      EscapeCase{u"\u8000\uFFFD", "\\u-32768?\\u-3?"},      // signed 16-bit
                      EscapeCase{u"\U0001F600", "\\u-10179?\\u-8704?"},     // a surrogate pair
                      EscapeCase{u"a\tb\u2028c\nd", "a\\tab b\\line c\\line d"},
                      EscapeCase{u"\u0001\u007F", "\\u1?\\u127?"}));

TEST(RtfWriter, EscapesTheFontName)
{
    TRtfDocument doc;
    // A raw semicolon would end the font's table entry and a raw brace would open or close a
    // group, so the name has to be escaped like text.
    doc.fontName = QStringLiteral("A;{B}");
    EXPECT_TRUE(WriteRtf(doc).startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil"
                                         "\\fcharset0 A\\'3b\\{B\\};}}\r\n"));
}

TEST(RtfWriter, ReadsBackWhatItWrote)
{
    // Every control a gateway line can hold (its CR and LF become line separators before they
    // reach a log), DEL, and the unassigned bytes of the code page, shown as C1 controls.
    QString controls;
    for (char16_t c = 1; c < 0x20; ++c) {
        if (c != u'\r' && c != u'\n')
            controls += QChar(c);
    }
    controls += QStringLiteral("\u007F\u0081\u008D\u008F\u0090\u009D");
    // The text that starts with blanks would lose one if the writer did not put its own blank
    // after the last control word. The one made of control words must come back as plain
    // characters.
    const QList<QString> texts = {
        controls,
        QStringLiteral("Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ"),
        QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"),
        QStringLiteral("€ 5, “quotes” – dash… ™ ©"),
        QStringLiteral("emoji 😀👍🏽 and 𝄞"),
        QStringLiteral("\\par {\\b not bold} \\'e9 \\u261? }{"),
        QStringLiteral("Ελληνικά, Русский, עברית, 中文, 日本語"),
        QStringLiteral("  leading and trailing spaces  "),
        QStringLiteral("a\ttab"),
    };
    for (const QString& text : texts) {
        const TRtfDocument doc = conversation(text, text);
        const TRtfDocument back = ParseRtf(WriteRtf(doc));
        // Compares paragraphs and not bare text, so the formatting around the text has to survive
        // as well.
        EXPECT_EQ(back.paragraphs, doc.paragraphs) << text.toStdString();
        EXPECT_EQ(back.colours, doc.colours);
        EXPECT_EQ(back.fontName, QStringLiteral("Tahoma"));
    }
}

TEST(RtfWriter, ReadsBackEmptyDocumentsAndParagraphs)
{
    TRtfDocument none;
    // An empty document must not come back as one blank paragraph.
    EXPECT_TRUE(ParseRtf(WriteRtf(none)).paragraphs.isEmpty());

    TRtfDocument blanks;
    // The middle paragraph has an indent but no run, so the indent has to survive without text to
    // carry it.
    blanks.paragraphs = {paragraph({}), paragraph({}, 160), paragraph({})};
    EXPECT_EQ(ParseRtf(WriteRtf(blanks)).paragraphs, blanks.paragraphs);
}

// A paragraph at a time gives what the whole document holds, whatever the input, with the
// tables read before the text already there.
TEST(RtfParser, ParagraphByParagraphGivesTheDocumentsParagraphs)
{
    const QByteArray log =
        AppendRtfConversation(WriteRtf(conversation(QStringLiteral("one"), QStringLiteral("uno"))),
                              WriteRtf(conversation(QStringLiteral("two"), QStringLiteral("dos"))));
    // Besides the log, these cover input that is not RTF, a last paragraph without \par, a group
    // left open and no input at all.
    const QList<QByteArray> inputs = {
        log,
        "plain\r\ntext\r\n\r\nlines",
        "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}a{\\cf1\\b b}c\\par\\li200 d\\u261?e\\par tail",
        "{\\rtf1 unclosed {group\\par",
        "",
    };
    for (const QByteArray& input : inputs) {
        QList<TRtfParagraph> streamed;
        QList<QList<TRtfColour>> tables;
        // The callback may move the paragraph away, as it does here. The document passed along
        // holds the tables but collects no paragraphs.
        ParseRtf(input, [&](TRtfParagraph& p, const TRtfDocument& sofar) {
            EXPECT_TRUE(sofar.paragraphs.isEmpty());
            tables.append(sofar.colours);
            streamed.append(std::move(p));
        });
        const TRtfDocument whole = ParseRtf(input);
        EXPECT_EQ(streamed, whole.paragraphs) << input.constData();
        // The table seen with every paragraph must already be the final one, so a caller can
        // colour the text as it arrives.
        for (const QList<TRtfColour>& table : tables)
            EXPECT_EQ(table, whole.colours) << input.constData();
    }
}

TEST(RtfAppend, AppendsTheBodyAfterAnEmptyParagraph)
{
    const TRtfDocument first = conversation(QStringLiteral("one"), QStringLiteral("uno"));
    const TRtfDocument second = conversation(QStringLiteral("two"), QStringLiteral("dos"));
    const QByteArray log = WriteRtf(first);

    const QByteArray appended = AppendRtfConversation(log, WriteRtf(second));
    QByteArray expected = log;
    expected.chop(3); // "}\r\n"
    // Only the second file's body goes in, without its header, so its colour numbers are read
    // against the first file's table. That works here because both documents come from
    // HistoryDocument.
    expected += "\\par \r\n" + WriteRtfBody(second) + "}\r\n";
    EXPECT_EQ(appended, expected);

    const TRtfDocument back = ParseRtf(appended);
    // Six paragraphs, the empty one between the conversations, and six more.
    ASSERT_EQ(back.paragraphs.size(), first.paragraphs.size() + 1 + second.paragraphs.size());
    EXPECT_EQ(back.paragraphs.mid(0, first.paragraphs.size()), first.paragraphs);
    EXPECT_TRUE(back.paragraphs[first.paragraphs.size()].runs.isEmpty());
    EXPECT_EQ(back.paragraphs.mid(first.paragraphs.size() + 1), second.paragraphs);

    const QByteArray third =
        AppendRtfConversation(appended, WriteRtf(conversation({}, QStringLiteral("tres"))));
    const QList<QByteArray> lines = crlfLines(third);
    EXPECT_EQ(lines[0], kLine1);
    EXPECT_EQ(lines[1], kLine2);
    // Each append has to take the old closing brace off before it adds a new one; one left in the
    // middle would end the document there.
    EXPECT_EQ(lines.count("}"), 1);
    EXPECT_EQ(lines.last(), "}");
    // Three conversations of six and an empty paragraph before the second and the third make 20.
    // The sent text left empty in the last one still counts as a paragraph.
    EXPECT_EQ(ParseRtf(third).paragraphs.size(), 3 * 6 + 2);
}

TEST(RtfAppend, SplitsLinesAtAnyLineBreak)
{
    // The first two lines stand for the header and must not show up in the result; everything
    // after them does.
    const QByteArray conversationFile = "L1\r\nL2\r\nbody\r\n}\r\n";
    const QByteArray expected = "a\r\nb\r\n\\par \r\nbody\r\n}\r\n";
    // The same history with CRLF, bare LF and bare CR breaks, the LF one without a final break.
    // All three must come out with CRLF.
    for (const QByteArray& history :
         {QByteArray("a\r\nb\r\n}\r\n"), QByteArray("a\nb\n}"), QByteArray("a\rb\r}\r")})
        EXPECT_EQ(AppendRtfConversation(history, conversationFile), expected)
            << history.constData();
    // The empty line has to stay: two breaks in a row are not one, and \r\n is not two.
    EXPECT_EQ(AppendRtfConversation("a\r\n\r\n}\r\n", conversationFile),
              "a\r\n\r\n\\par \r\nbody\r\n}\r\n");
}

} // namespace
} // namespace vorn
