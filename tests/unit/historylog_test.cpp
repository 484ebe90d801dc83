/*
 * Checks the chat logs on disk from three sides: how AddConversation joins RTF conversations in
 * one file, how names map to files and back, and what clearing and listing make of other files in
 * the folder. A conversation is built with WriteRtf and added at a path, and the file is then
 * compared byte for byte or read back with ParseRtf or ReadRtfText. HistoryFilePath gives the path
 * for a user's bytes and HistoryUserName turns a file name back into them, so the naming tests
 * make the round trip. Each fixture test works in a temporary folder of its own.
 */
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

TRtfRun run(const QString& text, int colour, bool bold = false)
{
    return TRtfRun{text, colour, bold, 0};
}

// A conversation as the chat window writes it: header, empty paragraph, one whisper entry.
QByteArray conversation(const QString& stamp, const QString& said)
{
    // HistoryDocument is the common base, so each conversation is a full document with its own
    // font and colour tables. The header holds two runs of fifteen dashes, which later tests
    // count: four such runs in a log mean two conversations.
    TRtfDocument doc = HistoryDocument();
    doc.paragraphs = {
        {{run(QStringLiteral("---------------"), HistoryReceived),
          run(QStringLiteral(" "), HistoryDefault), run(stamp, HistorySent),
          run(QStringLiteral(" "), HistoryDefault),
          run(QStringLiteral("---------------"), HistoryReceived)},
         0},
        {{}, 0},
        {{run(QStringLiteral("demo (") + stamp + QLatin1Char(')'), HistorySpeaker, true)}, 0},
        {{run(said, HistorySent)}, 160},
    };
    return WriteRtf(doc);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// The array's size N is known to the compiler, so embedded NULs survive where a plain char pointer
// would end at the first. For "nul\0byte" N is 9 with the closing NUL, and 8 bytes are kept.
template <std::size_t N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1); // NULs included
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class HistoryLog : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Hidden files are included because a temporary begins with a dot; without them a leftover
    // temporary would go unseen by the tests that expect none. Folders are not listed.
    QStringList Files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir dir;
    const QByteArray first = conversation(QStringLiteral("2004-05-01 09:05"), QStringLiteral("hi"));
    // Its last word is the three characters {\}, each special in RTF, so writing, joining and
    // reading must between them escape and restore them.
    const QByteArray second =
        conversation(QStringLiteral("2004-05-02 10:00"), QStringLiteral("again {\\}"));
};

} // namespace

TEST_F(HistoryLog, TheFirstConversationIsTheFileUnchanged)
{
    const QString path = Path(QStringLiteral("john"));
    AddConversation(path, first);
    EXPECT_EQ(readFile(path), first);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("john")}) << "no temporary is left";
}

TEST_F(HistoryLog, ASecondConversationMakesOneDocument)
{
    const QString path = Path(QStringLiteral("john"));
    AddConversation(path, first);
    AddConversation(path, second);
    const QByteArray file = readFile(path);

    ASSERT_TRUE(file.endsWith("\r\n"));
    // Dropping the last line break first keeps split from yielding an empty last line. Each line
    // but the last still ends in a carriage return, which is why the expected separator line has
    // one too.
    const QList<QByteArray> lines = file.chopped(2).split('\n');
    const QList<QByteArray> firstLines = first.chopped(2).split('\n');
    const QList<QByteArray> secondLines = second.chopped(2).split('\n');
    // The first conversation's lines without its brace, "\par ", the second's body, one brace.
    QList<QByteArray> expected = firstLines.first(firstLines.size() - 1);
    expected.append("\\par \r");
    // The second conversation's first two lines are its font and colour tables. The joined file
    // keeps the first's tables alone, so these are skipped, and a body copied as it stands has to
    // mean the same colours by the same numbers.
    expected.append(secondLines.mid(2));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(file.count("\\fonttbl"), 1);
    EXPECT_EQ(file.count("\\colortbl"), 1);
    EXPECT_EQ(lines.last(), "}");
    EXPECT_EQ(file.count("\r\n}\r\n"), 1);

    // Read back: both conversations, an empty paragraph between them.
    const TRtfDocument doc = ParseRtf(file);
    const TRtfDocument one = ParseRtf(first);
    const TRtfDocument two = ParseRtf(second);
    ASSERT_EQ(doc.paragraphs.size(), one.paragraphs.size() + 1 + two.paragraphs.size());
    EXPECT_EQ(doc.paragraphs.mid(0, one.paragraphs.size()), one.paragraphs);
    EXPECT_TRUE(doc.paragraphs[one.paragraphs.size()].Text().isEmpty());
    EXPECT_EQ(doc.paragraphs.mid(one.paragraphs.size() + 1), two.paragraphs);
    EXPECT_EQ(doc.paragraphs.last().Text(), "again {\\}");
    EXPECT_EQ(doc.paragraphs.last().runs[0].colour, HistorySent);
    EXPECT_EQ(doc.paragraphs.last().leftIndentTwips, 160);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("john")});
}

TEST_F(HistoryLog, OtherWritersEndingsLoseNothingOfTheLastParagraph)
{
    // The Windows rich-text control ends its last paragraph with "\par }", often followed by a
    // line break and a NUL; a file cut short has no brace at all.
    const QByteArray opening =
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 "
        "Tahoma;}}\r\n{\\colortbl ;\\red11\\green119\\blue14;}\r\n"
        "\\viewkind4\\uc1\\pard\\cf1\\f0\\fs16 old one\r\n\\par old two";
    // The second ending needs bytes(), which keeps its final NUL. The last has no closing brace,
    // and AddConversation has to supply one.
    const QByteArray endings[] = {"\r\n\\par }\r\n", bytes("\r\n\\par }\r\n\0"), "\r\n\\par }",
                                  "\\par\r\n}\r\n", "\r\n\\par "};
    for (const QByteArray& ending : endings) {
        const QString path = Path(QStringLiteral("old"));
        writeFile(path, opening + ending);
        AddConversation(path, first);
        const QString text = ReadRtfText(readFile(path));
        EXPECT_TRUE(text.startsWith(QStringLiteral("old one\nold two\n"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("hi"))) << text.toStdString();
        EXPECT_TRUE(readFile(path).endsWith("\r\n}\r\n"));
    }
}

// Our \'hh are Windows-1252 bytes. A log whose header reads them in another code page gets the
// conversation's letters as \uN; a log in 1252 gets the conversation as it always did.
TEST_F(HistoryLog, AConversationAppendedToALogInAnotherCodePageReadsBackUnchanged)
{
    // Holds letters within Windows-1252, two outside it (ą and ж), and the plain text \'e9, which
    // has to come back as those four characters and not as é.
    const QString said = QStringLiteral("æøå è ñ à € ą ж \\'e9");
    const QByteArray added = conversation(QStringLiteral("2004-05-02 10:00"), said);
    const QByteArray addedBody = added.sliced(added.indexOf("\\viewkind4"));
    const QByteArray ourOpening = first.first(first.indexOf("\r\n"));
    // The colour line is taken from our own log, line break included, so the test logs differ from
    // ours in the opening line and not in what a colour number means.
    const QByteArray colourLine =
        first.sliced(ourOpening.size() + 2, first.indexOf("\\viewkind4") - ourOpening.size() - 2);
    // What counts is how the log's own text is read, and that text uses font f0. A charset on f0
    // decides before \ansicpg: with \ansicpg1252 but charset 238, \'b9 reads as ą. With no charset
    // on f0 the \ansicpg page holds. A second font with another charset, or a \deff1 naming
    // another font, changes nothing. The body goes in byte for byte only where f0 reads as 1252.
    const struct
    {
        QByteArray opening; // line 1: the code page and the font table
        QByteArray old;     // a letter of the log's own, as its writer wrote it
        QString oldText;
        bool sameAsOurs; // the conversation's body goes in byte for byte
    } cases[] = {
        {ourOpening, "\\'e6", QStringLiteral("æ"), true},
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Tahoma;}}", "\\'e6",
         QStringLiteral("æ"), true},
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
         "{\\f1\\fnil\\fcharset238 Arial;}}",
         "\\'e6", QStringLiteral("æ"), true},
        {"{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}", "\\'b9",
         QStringLiteral("ą"), false},
        {"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}", "\\'e6",
         QStringLiteral("ж"), false},
        {"{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil Tahoma;}}", "\\'b9",
         QStringLiteral("ą"), false},
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}", "\\'b9",
         QStringLiteral("ą"), false},
        {"{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f1\\fnil\\fcharset0 Arial;}"
         "{\\f0\\fnil\\fcharset204 Tahoma;}}",
         "\\'e6", QStringLiteral("ж"), false},
    };
    const TRtfDocument conversationRead = ParseRtf(added);
    for (const auto& c : cases) {
        const QString path = Path(QStringLiteral("old"));
        const QByteArray log = c.opening + "\r\n" + colourLine +
                               "\\viewkind4\\uc1\\pard\\plain\\f0 " + c.old + "\\par\r\n}\r\n";
        writeFile(path, log);
        AddConversation(path, added);
        const QByteArray file = readFile(path);
        ASSERT_TRUE(file.startsWith(log.chopped(3))) << c.opening.constData();
        const QByteArray appended = file.sliced(log.size() - 3);

        if (c.sameAsOurs)
            EXPECT_EQ(appended, "\\par \r\n" + addedBody) << c.opening.constData();
        else
            EXPECT_FALSE(QByteArray(appended).replace("\\\\", "").contains("\\'"))
                << appended.constData(); // no \'hh, escaped backslashes aside

        const TRtfDocument doc = ParseRtf(file);
        // Paragraph 0 is the old letter and paragraph 1 the empty one made by the separator, so
        // the conversation starts at 2.
        ASSERT_EQ(doc.paragraphs.size(), 2 + conversationRead.paragraphs.size())
            << c.opening.constData();
        EXPECT_EQ(doc.paragraphs[0].Text().toStdString(), c.oldText.toStdString())
            << c.opening.constData();
        EXPECT_EQ(doc.paragraphs.mid(2), conversationRead.paragraphs) << c.opening.constData();
        EXPECT_EQ(doc.paragraphs.last().Text().toStdString(), said.toStdString())
            << c.opening.constData();
    }
}

TEST_F(HistoryLog, AnEmptyLogIsReplacedByTheConversation)
{
    const QString path = Path(QStringLiteral("john"));
    // A line break and two NULs: no text and no RTF header to append to, so the file is treated as
    // new. Appending would give a document without its opening.
    writeFile(path, bytes("\r\n\0\0"));
    AddConversation(path, first);
    EXPECT_EQ(readFile(path), first);
}

TEST_F(HistoryLog, AFailedWriteThrowsNamingTheFileAndChangesNothing)
{
    // The folder "no folder" does not exist and is not created. That differs from the part folders
    // of a long name, which AddConversation does make.
    const QString missing = Path(QStringLiteral("no folder/john"));
    try {
        AddConversation(missing, first);
        FAIL() << "no error";
    } catch (const EHistoryError& e) {
        EXPECT_EQ(e.path(), missing);
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(missing), -1) << e.what();
    }

    const QString folder = Path(QStringLiteral("john"));
    ASSERT_TRUE(QDir().mkpath(folder)); // a folder where the log should be
    EXPECT_THROW(AddConversation(folder, first), EHistoryError);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(Files(), QStringList{});
}

// A disk that fills up while the new log is written: the old log stays byte for byte, the
// half-written copy goes, and the error names the log.
TEST_F(HistoryLog, AFullDiskDuringAnAppendLeavesTheLogWhole)
{
    const QString path = Path(QStringLiteral("john"));
    AddConversation(path, first);
    const QByteArray before = readFile(path);
    ASSERT_GT(before.size(), 100);
    try {
        // Sixteen bytes over the old size: the copy has room for the old log but not for the
        // conversation, so the write fails partway. The limit lives inside the try block and is
        // gone before the file is read and before the next append, which needs the room.
        const FileSizeLimit limit(rlim_t(before.size()) + 16);
        AddConversation(path, second);
        FAIL() << "no error";
    } catch (const EHistoryError& e) {
        EXPECT_EQ(e.path(), path);
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("john")});
    AddConversation(path, second);
    EXPECT_GT(readFile(path).size(), before.size()) << "the next append, with room, goes in";
}

TEST_F(HistoryLog, TemporariesLeftByAKillGoWithTheNextWrite)
{
    const QString path = Path(QStringLiteral("john"));
    // A temporary is named by a dot, the log's name, a dot and six letters or digits.
    // ".johnny.Ab12Cd" also begins with ".john", so the match must reach the second dot, or
    // another log's temporary would be deleted.
    writeFile(Path(QStringLiteral(".john.Ab12Cd")), "half a file");
    writeFile(Path(QStringLiteral(".johnny.Ab12Cd")), "another log's");
    writeFile(Path(QStringLiteral("john.tmp")), "perhaps the log of john.tmp");
    AddConversation(path, first);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral(".johnny.Ab12Cd"), QStringLiteral("john"),
                                    QStringLiteral("john.tmp")}));
    EXPECT_EQ(readFile(Path(QStringLiteral("john.tmp"))), "perhaps the log of john.tmp");
}

// The browser's list: what a kill left half-written is no one's log.
// Only the folder's normal files: no log of ours begins with a dot (a leading dot of a name is
// written %2E), so temporaries and a desktop's hidden files are no one's log.
TEST_F(HistoryLog, TheListOfLogsLeavesOutTemporariesAndHiddenFiles)
{
    // ".john.Ab12C" has five characters at its end and is no temporary of ours, yet its dot keeps
    // it off the list. "%2Ejohn.Ab12Cd" is the log of a user called ".john.Ab12Cd" and stays.
    for (const char* name :
         {"john", ".john.Ab12Cd", ".john.Ab12C", ".directory", "john.tmp", "%2Ejohn.Ab12Cd"})
        writeFile(Path(QString::fromLatin1(name)), "{\\rtf1 }");
    QStringList logs = HistoryLogFiles(dir.path());
    logs.sort();
    EXPECT_EQ(logs, (QStringList{QStringLiteral("%2Ejohn.Ab12Cd"), QStringLiteral("john"),
                                 QStringLiteral("john.tmp")}));
}

// The start-up's clean-up takes what a kill left beside any log, in the part folders too, and
// never a log: users named like a temporary, or beginning with dots, get logs that do not begin
// with a dot.
TEST_F(HistoryLog, TheCleanUpTakesEveryTemporaryAndNoLog)
{
    const QList<QByteArray> users = {
        "john",
        ".john.Ab12Cd",
        "..john.Ab12Cd",
        ".",
        "..",
        ".x",
        "%2Ejohn.Ab12Cd",
        "john.tmp",
        "",
        QByteArray(197, 'a') + ".." + QByteArray(300, 'b'), // a part that would begin with '.'
    };
    QStringList logs;
    QStringList temporaries;
    for (const QByteArray& user : users) {
        const QString log = HistoryFilePath(dir.path(), user);
        ASSERT_NO_THROW(AddConversation(log, first)) << user.constData();
        logs.append(QDir(dir.path()).relativeFilePath(log));
        const QFileInfo info(log);
        // As ReplaceFileAtomically names them.
        const QString temporary =
            info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".Zz09aA");
        // Written after the user's log, because AddConversation clears the temporaries of the log
        // it writes and would take this one away.
        writeFile(temporary, "half a log");
        temporaries.append(QDir(dir.path()).relativeFilePath(temporary));
    }
    // Near misses that have to survive: no second dot, five characters, one character too many, a
    // '-' among the six. "..john.Ab12Cd" would belong to a log called ".john", and no log begins
    // with a dot.
    const QStringList others = {QStringLiteral(".directory"), QStringLiteral(".john.Ab12C"),
                                QStringLiteral(".john.Ab12Cd~"), QStringLiteral("..john.Ab12Cd"),
                                QStringLiteral(".john.Ab-2Cd")};
    for (const QString& other : others)
        writeFile(Path(other), "not ours");

    for (const QString& log : logs) {
        const QString name = QFileInfo(log).fileName();
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
        EXPECT_FALSE(IsHistoryTemporary(name)) << name.toStdString();
    }
    for (const QString& temporary : temporaries)
        EXPECT_TRUE(IsHistoryTemporary(QFileInfo(temporary).fileName())) << temporary.toStdString();

    RemoveHistoryTemporaries(dir.path());
    QStringList left;
    for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        left.append(QDir(dir.path()).relativeFilePath(it.next()));
    QStringList expected = logs + others;
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    for (const QString& log : logs)
        EXPECT_EQ(readFile(Path(log)), first) << log.toStdString();
}

TEST(HistoryFileName, MapsNamesIntoOneFileInTheFolderAndBack)
{
    // Each byte becomes its Windows-1252 character, or '%' and two upper-case hex digits. Escaped
    // are control bytes, the five bytes with no 1252 character, '%' itself, characters such as '/'
    // and ':', a dot at either end and a space at the end. So "..." becomes "%2E.%2E", with the
    // middle dot kept, and "%2F" becomes "%252F", which keeps it apart from the file of "/". The
    // empty name gets a lone "%", which no single byte gives.
    const struct
    {
        // In the table, \xbb and "aneta" are two literals because a hex escape takes every hex
        // digit that follows, and 'a' is one.
        QByteArray user;
        QString file;
    } cases[] = {
        {"john", QStringLiteral("john")},
        {"grubby@northrend", QStringLiteral("grubby@northrend")},
        {"[vL]Bl4ck-Ice", QStringLiteral("[vL]Bl4ck-Ice")},
        {"Mr.Anderson", QStringLiteral("Mr.Anderson")},
        {"Sky.[4K]", QStringLiteral("Sky.[4K]")},
        {"two words", QStringLiteral("two words")},
        {"\xc5\xbb"
         "aneta",
         QStringLiteral("Å»aneta")}, // each byte as its 1252 character
        {"\x80uro", QStringLiteral("€uro")},
        {"../x", QStringLiteral("%2E.%2Fx")},
        {"a/b", QStringLiteral("a%2Fb")},
        {"a\\b", QStringLiteral("a%5Cb")},
        {".", QStringLiteral("%2E")},
        {"..", QStringLiteral("%2E%2E")},
        {"...", QStringLiteral("%2E.%2E")},
        {".hidden", QStringLiteral("%2Ehidden")},
        {"end.", QStringLiteral("end%2E")},
        {"end ", QStringLiteral("end%20")},
        {" start", QStringLiteral(" start")},
        {bytes("nul\0byte"), QStringLiteral("nul%00byte")},
        {"tab\there", QStringLiteral("tab%09here")},
        {"line\r\nbreak", QStringLiteral("line%0D%0Abreak")},
        {"del\x7f", QStringLiteral("del%7F")},
        {"c1\x81\x8d\x8f\x90\x9d", QStringLiteral("c1%81%8D%8F%90%9D")},
        {"100%", QStringLiteral("100%25")},
        {"%2F", QStringLiteral("%252F")},
        {"a<b>c:d\"e|f?g*h", QStringLiteral("a%3Cb%3Ec%3Ad%22e%7Cf%3Fg%2Ah")},
        {"", QStringLiteral("%")},
    };
    for (const auto& c : cases) {
        const QString file = HistoryFileName(c.user);
        EXPECT_EQ(file, c.file) << c.user.toStdString();
        EXPECT_FALSE(file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ||
                     file.contains(QChar(0)) || file.startsWith(QLatin1Char('.')));
        EXPECT_EQ(HistoryUserName(file), c.user) << file.toStdString();
    }
}

// A file name counts as a user's only if it is the spelling HistoryFileName would choose. "%41"
// would decode to "A", whose file is plain "A", and "a%2fb" has its hex digit in lower case, so
// both yield nothing. Without this rule two files could claim one user.
TEST(HistoryFileName, EveryByteRoundTripsAndOnlyOurSpellingsAreNames)
{
    // Each byte is tried alone, in the middle and doubled, because the rules differ at the ends:
    // '.' gives "%2E", "x.y" and "%2E%2E".
    for (int b = 0; b < 256; ++b) {
        for (const QByteArray& user :
             {QByteArray(1, char(b)), "x" + QByteArray(1, char(b)) + "y", QByteArray(2, char(b))}) {
            const QString file = HistoryFileName(user);
            EXPECT_EQ(HistoryUserName(file), user) << b;
            EXPECT_NE(file, QStringLiteral(".."));
            EXPECT_NE(file, QStringLiteral("."));
            EXPECT_FALSE(file.contains(QLatin1Char('/'))) << b;
        }
    }
    // Files no log would be called: the browser shows them as they are.
    for (const QString& file :
         {QStringLiteral("a%2fb"), QStringLiteral("%41"), QStringLiteral("50%"),
          QStringLiteral("%G0"), QStringLiteral(".hidden"), QStringLiteral("a/b"),
          QStringLiteral("中文"), QStringLiteral("end.")})
        EXPECT_FALSE(HistoryUserName(file).has_value()) << file.toStdString();
}

// The lookup prefers the exact file name, then an existing file that differs in letter case, and
// otherwise returns the new name. Each write below changes what the next lookup sees, so the order
// matters. "JOHN" and "john" side by side need a file system that tells letter case apart.
TEST_F(HistoryLog, LooksLogsUpWithoutRegardToLetterCase)
{
    EXPECT_EQ(HistoryFilePath(dir.path(), "John"), Path(QStringLiteral("John")))
        << "a new log takes the name as written";
    writeFile(Path(QStringLiteral("JOHN")), first);
    EXPECT_EQ(HistoryFilePath(dir.path(), "john"), Path(QStringLiteral("JOHN")));
    EXPECT_EQ(HistoryFilePath(dir.path(), "jOhN"), Path(QStringLiteral("JOHN")));
    EXPECT_EQ(HistoryFilePath(dir.path(), "johnny"), Path(QStringLiteral("johnny")));
    EXPECT_EQ(HistoryFilePath(dir.path(), "a/b"), Path(QStringLiteral("a%2Fb")));

    writeFile(Path(QStringLiteral("john")), second);
    EXPECT_EQ(HistoryFilePath(dir.path(), "john"), Path(QStringLiteral("john")))
        << "the exact name first";
    EXPECT_EQ(HistoryFilePath(dir.path(), "JOHN"), Path(QStringLiteral("JOHN")));

    // The comparison covers the whole file name, so even the hex digits of an escape may differ in
    // case.
    writeFile(Path(QStringLiteral("a%2fb")), first);
    EXPECT_EQ(HistoryFilePath(dir.path(), "A/B"), Path(QStringLiteral("a%2fb")));

    // Appending to a log found in another case leaves one log.
    AddConversation(HistoryFilePath(dir.path(), "jOHN"), second);
    EXPECT_EQ(
        ReadRtfText(readFile(Path(QStringLiteral("JOHN")))).count(QString(15, QLatin1Char('-'))),
        4);
}

TEST(HistoryConfinement, EveryNameStaysInTheFolderAndMapsBack)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).absolutePath();
    const QList<QByteArray> names = {
        "..",
        ".",
        "a/b",
        "a\\b",
        QByteArray("x\x01y", 3),
        "CON",
        "%n",
        "%",
        QByteArray(300, 'z'),
        "../../etc/passwd",
        "/abs",
        "-rf",
        QByteArray("nul\0byte", 8),
        ".hidden",
        "trailing.",
        "trailing ",
        "",
        "\xE9t\xE9",
        QByteArray(700, '.'),
        QByteArray(300, '/'),
        QByteArray(199, 'a') + "../x",
    };
    for (const QByteArray& name : names) {
        const QString path = HistoryFilePath(folder, name);
        const QString relative = QDir(folder).relativeFilePath(path);
        // A path that cleanPath leaves alone has no ".", ".." or doubled '/' in it, so together
        // with the prefix check it cannot lead out of the folder.
        EXPECT_EQ(QDir::cleanPath(path), path) << name.toHex().constData();
        EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/'))) << name.toHex().constData();
        EXPECT_EQ(HistoryUserName(relative), std::optional<QByteArray>(name))
            << name.toHex().constData();
        for (const QString& part : relative.split(QLatin1Char('/'))) {
            EXPECT_FALSE(part.isEmpty() || part.startsWith(QLatin1Char('.')))
                << name.toHex().constData() << ": " << part.toStdString();
            EXPECT_LE(part.toUtf8().size(), kHistoryNameBytes) << name.toHex().constData();
        }
    }
}

// A gateway may send a name longer than a file name can be; its log is written, found again,
// listed and appended to like any other.
TEST_F(HistoryLog, ANameTooLongForOneFileNameStillHasALog)
{
    const QList<QByteArray> names = {
        QByteArray(300, 'z'),
        QByteArray(300, '\xE9'),                            // two bytes each in the file name
        QByteArray(250, '%'),                               // three characters each
        QByteArray(197, 'a') + ".." + QByteArray(300, 'b'), // a part would begin with '.'
        QByteArray(2000, 'q'),                              // several folders deep
    };
    for (const QByteArray& name : names) {
        const QString path = HistoryFilePath(dir.path(), name);
        ASSERT_NO_THROW(AddConversation(path, first)) << name.size();
        // The path is looked up afresh: the second conversation must find the file the first one
        // made, part folders and all.
        ASSERT_NO_THROW(AddConversation(HistoryFilePath(dir.path(), name), second));
        EXPECT_EQ(ReadRtfText(readFile(path)).count(QString(15, QLatin1Char('-'))), 4)
            << "both conversations in the one log";
    }
    QList<QByteArray> listed;
    // Paths come back relative to the folder, with '/' between a long name's parts. A file that
    // maps to no user enters the list as a marked text, so the comparison fails and shows its
    // name.
    for (const QString& file : HistoryLogFiles(dir.path()))
        listed.append(HistoryUserName(file).value_or("not a log: " + file.toUtf8()));
    std::sort(listed.begin(), listed.end());
    QList<QByteArray> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    // Deleting a log takes the folders it alone needed.
    const QString path = HistoryFilePath(dir.path(), QByteArray(2000, 'q'));
    // The file goes first, since only empty folders are removed. Each of the five names took one
    // top folder, so four remain.
    ASSERT_TRUE(QFile::remove(path));
    RemoveEmptyLogFolders(dir.path(), path);
    EXPECT_EQ(HistoryLogFiles(dir.path()).size(), names.size() - 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 4);
}
