/*
 * Checks the RTF reader by turning the documents it builds into short text pictures and comparing
 * those. Most inputs go through read(), which loads a fresh document and passes it to describe();
 * two tables of cases share one parameterized test, one with ordinary files and one with broken
 * input. Round trips pair the reader with WriteRtf and compare the picture before with the picture
 * after. Font size and undo state don't appear in the picture, so their tests look at the document
 * itself.
 */
#include "conversations/HistoryColours.h"
#include "formats/RtfParser.h"
#include "formats/ui/RtfExport.h"
#include "formats/ui/RtfReader.h"

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>
#include <gtest/gtest.h>

// Stands in the global namespace, where QString lives, because GoogleTest finds PrintTo through
// the argument's namespace. A failed comparison then prints readable text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vorn {
namespace {

// A text document as one line per block: "li<twips>" and then, per run of equal formatting,
// "[<#rrggbb or ->(b)]text".
QString describe(const QTextDocument& doc)
{
    // Qt margins are pixels and RTF indents are twips. At 96 pixels to the inch one pixel is 1440
    // / 96 = 15 twips, so 8 points, or 10.67 pixels, come out as 160; lround takes up the
    // fraction.
    QStringList blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line =
            QStringLiteral("li%1").arg(std::lround(block.blockFormat().leftMargin() * 15));
        // Starts empty for each block, so the first run of a paragraph always gets its tag, even
        // if the paragraph before ended in the same format. A block without text stays a bare
        // "li0".
        QString lastTag;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Tests for the property and not for a colour value, so that text left in the
            // automatic colour gives "-" while text explicitly set to black gives "#000000".
            QString tag = format.hasProperty(QTextFormat::ForegroundBrush)
                              ? format.foreground().color().name()
                              : QStringLiteral("-");
            if (format.fontWeight() >= QFont::Bold)
                tag += QLatin1Char('b');
            // Qt also splits fragments for differences the tag doesn't show, such as font size;
            // equal neighbours are joined here so that those splits don't alter the picture.
            if (tag != lastTag)
                line += QLatin1String(" [") + tag + QLatin1Char(']');
            lastTag = tag;
            line += it.fragment().text();
        }
        blocks << line;
    }
    return blocks.join(QLatin1Char('\n'));
}

QString read(QByteArrayView rtf)
{
    QTextDocument doc;
    ReadRtf(doc, rtf);
    return describe(doc);
}

// Builds a conversation the way the chat window does, with a cursor and formats.
void appendParagraph(QTextCursor& cursor, const QString& text, const QColor& colour, bool bold,
                     double indentPixels)
{
    // A new document already has one block, and the first paragraph uses it. An empty paragraph
    // gets a block of its own only once some text stands before it.
    if (!cursor.document()->isEmpty())
        cursor.insertBlock();
    // A fresh format replaces the one that insertBlock() carries over from the paragraph before,
    // so an indent of 0 really ends an earlier indent.
    QTextBlockFormat block;
    block.setLeftMargin(indentPixels);
    cursor.setBlockFormat(block);
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    cursor.insertText(text, format);
}

TEST(RtfReader, ReadsBackOurOwnFiles)
{
    const QColor received(11, 119, 14), sent(7, 62, 122), speaker(128, 128, 128);
    // The margin in pixels at 96 to the inch: 8 points are 8 / 72 inch, about 10.67 pixels.
    const double eightPoints = 8 * 96.0 / 72;
    // Letters from two Central European alphabets, characters outside the 16-bit range including a
    // skin-tone pair, and text that itself looks like RTF. The last must come back literally, so
    // the writer has to escape its braces and backslashes.
    const QList<QString> texts = {
        QStringLiteral("Zażółć gęślą jaźń – ZAŻÓŁĆ GĘŚLĄ JAŹŃ"),
        QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"),
        QStringLiteral("price 5 € “ok”… emoji 😀👍🏽"),
        QStringLiteral("{\\rtf1 \\b braces} \\par \\'e9 \\u261?"),
    };
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Tahoma"), 10));
    QTextCursor cursor(&doc);
    appendParagraph(cursor, QStringLiteral("-- 2004-05-01 09:05 --"), received, false, 0);
    // An empty paragraph between others must survive the round trip as a block of its own.
    appendParagraph(cursor, QString(), received, false, 0);
    for (const QString& text : texts) {
        appendParagraph(cursor, QStringLiteral("Bob (2004-05-01 09:06)"), speaker, true, 0);
        appendParagraph(cursor, text, sent, false, eightPoints);
    }
    const QByteArray rtf = WriteRtf(doc, HistoryColours());
    EXPECT_TRUE(rtf.contains("\\li160\\plain")) << "8 points are 160 twips";

    QTextDocument back;
    ReadRtf(back, rtf);
    // The picture covers indent, colour and weight; the plain text is compared as well, without
    // the tags.
    EXPECT_EQ(describe(back), describe(doc));
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
}

// The blank before a tag in the expected text comes from describe(), not from the file. In
// "[#008000b]Fett [#008000] normal" the second run is " normal" with its own blank: after \b0 the
// file has two blanks, of which the first ends the control word and the second is text.
struct FileCase
{
    const char* name;
    // Converted from a plain pointer, so the input ends at its first zero byte; a case that needs
    // a zero has to write it as \'00.
    const char* rtf;
    const char16_t* expected; // describe() of what the file shows
};

// Without this GoogleTest would describe a failing case by the raw bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

// Carries only the parameter type, so that both tables below run through the same check.
class RtfReaderFile : public ::testing::TestWithParam<FileCase>
{
};

// GoogleTest puts this into the test's name, so names must be unique within a table and made of
// letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<FileCase>& param)
{
    return param.param.name;
}

TEST_P(RtfReaderFile, Shows)
{
    // Two rules run through the tables: a final \par closes the last paragraph without adding an
    // empty one, and an indent set after some text still applies to the whole paragraph, as in
    // HugeNumbers.
    EXPECT_EQ(read(GetParam().rtf), QString::fromUtf16(GetParam().expected));
}

// Files as the Windows rich-text control (versions 2 and 3) writes them.
INSTANTIATE_TEST_SUITE_P(
    RichEdit, RtfReaderFile,
    ::testing::Values(
        FileCase{"Polish1250",
                 "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1045{\\fonttbl{\\f0\\fnil\\fcharset238 "
                 "Tahoma;}}\r\n"
                 "{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}\r\n"
                 "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\cf1\\b\\f0\\fs17 "
                 "Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9 ja\\'9f\\'f1\\b0\\par\r\n"
                 "\\pard\\li240\\cf2 \\'a3\\'f3d\\'9f \\'8cl\\'b9sk\\par\r\n"
                 "}\r\n\0",
                 u"li0 [#0000ffb]Zażółć gęślą jaźń\nli240 [#ff0000]Łódź Śląsk"},
        FileCase{"Czech1250WithUnicode",
                 "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1029{\\fonttbl{\\f0\\fnil\\fcharset238 "
                 "Tahoma;}}\r\n"
                 "\\viewkind4\\uc1\\pard\\f0\\fs17 P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd "
                 "k\\'f9\\'f2 \\u1078\\'3f {\\uc2\\u8364\\'80\\'80} \\u-10179?\\u-8704?\\par\r\n}",
                 u"li0 [-]Příliš žluťoučký kůň ж € 😀"},
        FileCase{"German1252",
                 "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                 "Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
                 "{\\colortbl ;\\red0\\green128\\blue0;}\r\n"
                 "\\viewkind4\\uc1\\pard\\f0\\fs20 Gr\\'fc\\'dfe \\'80 caf\\'e9\\par\r\n"
                 "\\cf1\\b Fett\\b0  normal\\par\r\n}\r\n",
                 u"li0 [-]Grüße € café\nli0 [#008000b]Fett [#008000] normal"},
        FileCase{"FontCharsetDecidesCodePage",
                 "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
                 "{\\f1\\fnil\\fcharset238 Tahoma;}{\\f2\\fnil\\fcharset204 Tahoma;}"
                 "{\\f3\\fnil\\fcharset161 Tahoma;}{\\f4\\fnil\\fcharset1 Tahoma;}}\r\n"
                 "\\viewkind4\\uc1\\pard\\f0\\fs17 \\'e6 \\f1\\'e6 \\f2\\'e6 \\f3\\'e6 \\f4\\'e6 "
                 "\\plain\\'e6\\par\r\n}\r\n",
                 u"li0 [-]æ ć ж ζ æ æ"},
        FileCase{"AnsiCodePageForUnknownCharset",
                 "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl\\f0\\fnil\\fcharset77 Odd;\\f1\\fnil "
                 "Other;}\\viewkind4\\pard\\f0\\'b9\\f1\\'b9\\par}",
                 u"li0 [-]ąą"},
        FileCase{"SkippedDestinationsAndSymbols",
                 "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}"
                 "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret}{\\author Me}}"
                 "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\\pard\\f0 a"
                 "{\\pict\\wmetafile8\\picw100 0102ff{\\par}\\bin4 }}}}}b{\\*\\unknown x}c"
                 "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}"
                 "\\~\\-\\_\\{\\}\\\\\\tab\\line\\emdash\\endash d\\lquote\\rquote\\ldblquote"
                 "\\rdblquote\\bullet\\par}",
                 u"li0 [-]abclink\u00A0\u00AD\u2011{}\\\t\u2028—–d‘’“”•"},
        FileCase{"IndentsAndGroups",
                 "{\\rtf1\\ansi{\\colortbl;\\red1\\green2\\blue3;}\\pard\\li200 a{\\cf1\\b b}c\\par"
                 "\\li-100 d\\par\\pard e\\par\r\n\\par f\\\r\ng}",
                 u"li200 [-]a [#010203b]b [-]c\nli-100 [-]d\nli0 [-]e\nli0\nli0 [-]f\nli0 [-]g"}),
    caseName);

// Broken and hostile input: each gives a best-effort document, never a crash or a hang.
INSTANTIATE_TEST_SUITE_P(
    Hostile, RtfReaderFile,
    ::testing::Values(
        FileCase{"MissingFinalBrace", "{\\rtf1\\ansi hello\\par world",
                 u"li0 [-]hello\nli0 [-]world"},
        FileCase{"MissingBraces", "{\\rtf1{\\fonttbl{\\f0 A;}{\\f1", u"li0"},
        FileCase{"HugeBin", "{\\rtf1 a\\bin999999999999 xyz}", u"li0 [-]a"},
        FileCase{"NegativeBin", "{\\rtf1 a\\bin-5 xyz}", u"li0 [-]axyz"},
        FileCase{"BinWithoutLength", "{\\rtf1 a\\bin xyz}", u"li0 [-]axyz"},
        FileCase{"BadHex", "{\\rtf1 a\\'zzb\\'4}", u"li0 [-]azzb4"},
        FileCase{"HexAtEnd", "{\\rtf1 a\\'", u"li0 [-]a"},
        FileCase{"BackslashAtEnd", "{\\rtf1 a\\", u"li0 [-]a"},
        FileCase{"LongControlWord", "{\\rtf1 a\\abcdefghijabcdefghijabcdefghijabcdefghij5 b}",
                 u"li0 [-]ab"},
        FileCase{"HugeNumbers",
                 "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf99999999999999999999 x\\cf1 y"
                 "\\fs99999999999999 z\\li-99999999999999999999 w\\cf-99999999999999999999 v}",
                 u"li-31680 [-]x [#010203]yzw [-]v"},
        FileCase{"ColourBeyondTable",
                 "{\\rtf1{\\colortbl;\\red9\\green9\\blue9;}\\cf1 a\\cf2 b\\cf0 c}",
                 u"li0 [#090909]a [-]bc"},
        FileCase{"ColourTableWithoutAutomaticEntry",
                 "{\\rtf1{\\colortbl\\red9\\green9\\blue9;\\red0\\green0\\blue1}\\cf0 a\\cf1 b}",
                 u"li0 [#090909]a [#000001]b"},
        FileCase{"HugeUnicode", "{\\rtf1 a\\u99999999999 xb}", u"li0 [-]a\uFFFDb"},
        FileCase{"CodePointUnicode", "{\\rtf1\\uc0 \\u128512 \\u65535 \\u-1 \\u0 .}",
                 u"li0 [-]😀\uFFFF\uFFFF."},
        FileCase{"HugeUnicodeSkip", "{\\rtf1\\uc99999999999 \\u65 abc\\par d}",
                 u"li0 [-]A\nli0 [-]d"},
        FileCase{"UnicodeSkipEndsAtGroup", "{\\rtf1\\uc3 {\\u65 a}bc}", u"li0 [-]Abc"},
        FileCase{"StrayClosingBraces", "{\\rtf1 a}}}}b", u"li0 [-]a"},
        FileCase{"ControlBytes", "{\\rtf1 a\x01\x7f\x1f\\'0d\\'0a\\'00\\u13?\\u10?b\tc\\'01}",
                 u"li0 [-]ab\tc\u0001"},
        FileCase{"StarAtTopLevel", "{\\rtf1\\*\\info visible}", u"li0 [-]visible"},
        FileCase{"FrameMarkersAndSeparators", "{\\rtf1 a\\u-560?\\u8233?b}",
                 u"li0 [-]a\uFFFD\u2028b"},
        FileCase{"PlainText", "hello\r\nw\xf6rld\n", u"li0 [-]hello\nli0 [-]wörld"},
        FileCase{"Empty", "", u"li0"}),
    caseName);

TEST(RtfReader, NestingBeyondTheCapKeepsTheCapState)
{
    const int depth = 100000;
    QByteArray deep = "{\\rtf1 ";
    // Opening and closing braces balance, so the outer group is still open at " end". Braces
    // beyond the cap must still be counted: if their closings ended stored groups instead, the
    // outer group would close early and " end" would be lost, as text after it is in
    // StrayClosingBraces. Bold has to be gone again by then.
    deep += QByteArray(depth, '{') + "\\b deep" + QByteArray(depth, '}') + " end}";
    EXPECT_EQ(read(deep), QStringLiteral("li0 [-b]deep [-] end"));

    QByteArray skipped = "{\\rtf1 ";
    // The ignored destination begins in the innermost of 2000 groups, and skipping must stop once
    // they are closed, or "shown" would vanish too.
    skipped += QByteArray(2000, '{') + "\\*\\foo hidden" + QByteArray(2000, '}') + "shown}";
    EXPECT_EQ(ReadRtfText(skipped), QStringLiteral("shown"));
}

TEST(RtfReader, ReadsFontSizeWhenAsked)
{
    // \fs counts half points: 17 is 8.5 points and 30 is 15. The two sizes also make two
    // fragments, which the iterator steps through.
    const QByteArray rtf = "{\\rtf1\\pard\\fs17 small\\fs30 big\\par}";
    QTextDocument doc;
    ReadRtf(doc, rtf);
    QTextBlock::iterator it = doc.begin().begin();
    EXPECT_DOUBLE_EQ(it.fragment().charFormat().fontPointSize(), 8.5);
    ++it;
    EXPECT_DOUBLE_EQ(it.fragment().charFormat().fontPointSize(), 15.0);

    // Reads into the same document again, now with sizes left out. The property itself is tested,
    // since text must carry no size at all and so follow the document's default font.
    ReadRtf(doc, rtf, false);
    EXPECT_FALSE(
        doc.begin().begin().fragment().charFormat().hasProperty(QTextFormat::FontPointSize));
}

TEST(RtfReader, ReplacesTheDocumentWithoutUndoHistory)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("old text"));
    // Shows that there is history to lose, without which the later check for none would prove
    // nothing.
    ASSERT_TRUE(doc.isUndoAvailable());
    ReadRtf(doc, "{\\rtf1 new\\par}");
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("new"));
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled()) << "the document's own setting is restored";
}

TEST(RtfReader, KeepsForeignColoursWhenSavedAgain)
{
    // Colour 1 is foreign to the history colours, while colour 2 (11, 119, 14) is one of them.
    // Byte B9 is ą through the font's charset 238.
    const QByteArray foreign = "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 Arial;}}"
                               "{\\colortbl ;\\red200\\green0\\blue0;\\red11\\green119\\blue14;}"
                               "\\pard\\li300\\cf1\\b \\'b9\\b0\\cf2  g\\par}";
    QTextDocument doc;
    ReadRtf(doc, foreign);
    const QByteArray saved = WriteRtf(doc, HistoryColours());
    // Only the foreign red is added, as the last entry; the green reuses its existing place. The
    // closing brace in the expected text makes sure that nothing follows.
    EXPECT_TRUE(
        saved.contains("\\red11\\green119\\blue14;\\red106\\green106\\blue106;\\red7\\green62"
                       "\\blue122;\\red128\\green128\\blue128;\\red200\\green0\\blue0;}"))
        << "the history colours keep their places; others follow them";
    // Colour numbers differ between the two files, so the resolved colours are compared: c80000 is
    // 200, 0, 0 and 0b770e is 11, 119, 14.
    EXPECT_EQ(read(saved), describe(doc));
    EXPECT_EQ(describe(doc), QStringLiteral("li300 [#c80000b]ą [#0b770e] g"));
}

} // namespace
} // namespace vorn
