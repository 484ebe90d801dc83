/*
 * Exercises TIniFile and ParseIniInteger by comparing exact bytes, because the rules at stake are
 * about what a write leaves alone as much as what it changes. A typical test seeds a file with
 * put(), acts through a TIniFile, then checks the disk with contents() and the folder with
 * entries(), or opens a second TIniFile so that nothing remembered by the first can answer. In
 * Immediate mode, the default, each write goes to disk at once; in Batch mode changes stay in the
 * object until UpdateFile. The later tests make writes fail and require the old file to survive
 * them.
 */
#include "platform/IniFile.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// GoogleTest builds a new fixture for each TEST_F, so each test starts with an empty folder and no
// settings file.
class IniFileTest : public ::testing::Test
{
protected:
    // Only composes a name and creates nothing, so tests can also pass subfolder paths that do not
    // exist yet.
    QString path(const QString& name = QStringLiteral("Vorn.ini")) const
    {
        return dir.filePath(name);
    }

    // Replaces the whole file. An ASSERT here returns from put() only, not from the calling test.
    // The bytes are flushed when the local QFile is destroyed, so the file can be read as soon as
    // put() returns.
    void put(const QByteArray& bytes, const QString& name = QStringLiteral("Vorn.ini")) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A missing file and an empty one both give an empty array; tests that must tell them apart
    // use Exists() or entries().
    QByteArray contents(const QString& name = QStringLiteral("Vorn.ini")) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Everything in the folder, hidden files included: a leftover temporary shows up here.
    QStringList entries() const
    {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Removes the folder and its contents when the fixture is destroyed, after failed tests too.
    QTemporaryDir dir;
};

// Reads a list stored as Count plus the keys 0 to Count-1. The bar after each item keeps empty
// items visible: alpha, a missing item and gamma give "alpha||gamma|", while a Count of 0 gives
// "".
QByteArray readList(const TIniFile& ini, const QByteArray& section)
{
    QByteArray joined;
    const int count = ini.ReadInteger(section, "Count", 0);
    for (int i = 0; i < count; ++i)
        joined += ini.ReadString(section, QByteArray::number(i), "") + '|';
    return joined;
}

} // namespace

// One file holds the lenient syntax. Quotes go only as a matching pair, so a lone quote and the
// mixed pair stay in the value. Blanks inside the brackets and text after them are ignored. The
// Count=5 above the first header belongs to no section, so Users gives 2.
TEST_F(IniFileTest, ReadsNamesWithoutRegardToCaseAndTrimsBlanksAndQuotes)
{
    put("Count=5\r\n"
        "[Settings]\r\n"
        "  MiniMize = 1 \r\n"
        "Gateway=\t\"host name\" \r\n"
        "User='me'\r\n"
        "Quote=\"\r\n"
        "Mixed=\"a'\r\n"
        ";Password=secret\r\n"
        "no equals sign here\r\n"
        " [ Users ] trailing\r\n"
        "Count=2\r\n");
    const TIniFile ini(path());
    EXPECT_TRUE(ini.Exists());
    EXPECT_TRUE(ini.ReadBool("settings", "MINIMIZE", false));
    EXPECT_EQ(ini.ReadString("SETTINGS", "gateway", "x"), "host name");
    EXPECT_EQ(ini.ReadString("Settings", "User", "x"), "me");
    EXPECT_EQ(ini.ReadString("Settings", "Quote", "x"), "\"");
    EXPECT_EQ(ini.ReadString("Settings", "Mixed", "x"), "\"a'");
    EXPECT_EQ(ini.ReadString("Settings", "Password", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("users", "count", 0), 2);
    EXPECT_TRUE(ini.SectionExists("USERS"));
    EXPECT_FALSE(ini.SectionExists("Ignore"));
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndIsNotCreatedByReading)
{
    const TIniFile ini(path());
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("Settings", "Gateway", "europe"), "europe");
    EXPECT_EQ(ini.ReadInteger("Users", "Count", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Settings", "Sounds", true));
    EXPECT_FALSE(ini.SectionExists("Settings"));
    EXPECT_TRUE(entries().isEmpty());
}

// The first input also lacks a final line end, and the fourth mixes all three styles. If the mark
// in the last one were not skipped, its first line would not start with a bracket and section S
// would be missed.
TEST_F(IniFileTest, AcceptsEveryLineEndAndALeadingByteOrderMark)
{
    const QByteArray files[] = {
        "[S]\na=1\nb=two",
        "[S]\r\na=1\r\nb=two\r\n",
        "[S]\ra=1\rb=two\r",
        "[S]\r\na=1\rb=two\n",
        "\xEF\xBB\xBF[S]\r\na=1\r\nb=two\r\n",
    };
    for (const QByteArray& file : files) {
        put(file);
        const TIniFile ini(path());
        EXPECT_EQ(ini.ReadInteger("S", "a", 0), 1) << file.toStdString();
        EXPECT_EQ(ini.ReadString("S", "b", ""), "two") << file.toStdString();
    }
}

TEST_F(IniFileTest, NulBytesAreOrdinaryBytes)
{
    // QByteArrayLiteral takes its length from the literal, so the embedded NULs survive; a
    // conversion from a plain char pointer would stop at the first one. The key looked up below
    // needs its NUL for the same reason.
    put(QByteArrayLiteral("[S]\r\nk=a\0b\r\nm\0=2\r\nn=3"));
    const TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("S", "k", ""), QByteArrayLiteral("a\0b"));
    EXPECT_EQ(ini.ReadInteger("S", QByteArrayLiteral("m\0"), 0), 2);
    EXPECT_EQ(ini.ReadInteger("S", "n", 0), 3);
}

TEST_F(IniFileTest, LongValuesAreReadAsTheirFirst2047Bytes)
{
    QByteArray value(3000, 'v');
    // Index 2046 is the last byte kept. Marking it makes a cut one byte too early or too late show
    // up in the comparison.
    value[2046] = 'L';
    put("[S]\r\nlong=" + value + "\r\nnext=1\r\n");
    const TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("S", "long", ""), value.first(2047));
    // The rest of the long line must be skipped up to its line end, not taken as a line of its
    // own.
    EXPECT_EQ(ini.ReadInteger("S", "next", 0), 1);
}

// The 2047-byte cut applies to what ReadString returns, not to what the object keeps for
// rewriting. Changing the key after the long line must put back all 1048576 bytes of it; otherwise
// an unrelated write would truncate data.
TEST_F(IniFileTest, AMebibyteLineIsReadCutAndKeptWholeByOtherWrites)
{
    const QByteArray bigLine = "big=" + QByteArray(1 << 20, 'x');
    const QByteArray original = "[S]\r\n" + bigLine + "\r\nafter=2\r\n";
    put(original);
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("S", "big", "").size(), 2047);
    EXPECT_EQ(ini.ReadInteger("S", "after", 0), 2);
    ini.WriteInteger("S", "after", 3);
    EXPECT_EQ(contents(), "[S]\r\n" + bigLine + "\r\nafter=3\r\n");
}

TEST_F(IniFileTest, AListWithAMissingKeyReadsAnEmptyName)
{
    // Count promises three items but key 1 is absent, so its read falls back to the empty default
    // and the later item keeps its position.
    put("[Users]\r\nCount=3\r\n0=alpha\r\n2=gamma\r\n");
    EXPECT_EQ(readList(TIniFile(path()), "Users"), "alpha||gamma|");
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans)
{
    // Text that is not wholly an integer, the empty value included, gives the caller's default:
    // "12abc" reads as -99, not 12. Quotes are stripped before parsing, so '0x10' gives 16. A
    // boolean is true for a nonzero integer, -1 and 2 included.
    const struct
    {
        const char* value;
        int asInteger; // -99 is the default
        bool asBool;   // with the default true
    } cases[] = {
        {"0x2", 2, true},   {"'0x10'", 16, true}, {"0", 0, false},      {"-1", -1, true},
        {"yes", -99, true}, {"word", -99, true},  {"12abc", -99, true}, {"", -99, true},
        {"0x", -99, true},  {"2", 2, true},
    };
    for (const auto& c : cases) {
        put(QByteArray("[S]\r\nk=") + c.value + "\r\n");
        const TIniFile ini(path());
        EXPECT_EQ(ini.ReadInteger("S", "k", -99), c.asInteger) << c.value;
        EXPECT_EQ(ini.ReadBool("S", "k", true), c.asBool) << c.value;
    }
    // In the table "yes" reads as true only because the default is true. With the default false it
    // must read false, which shows that the word itself has no meaning.
    put("[S]\r\nk=yes\r\n");
    EXPECT_FALSE(TIniFile(path()).ReadBool("S", "k", false));
}

// Hex digits are taken as a 32-bit pattern, so 0xFFFFFFFF is -1 and 0x80000000 is the smallest
// int, while a ninth digit is refused. Decimals must fit an int. Blanks, a second sign or trailing
// characters fail the whole text. The smallest int is spelled as a subtraction because 2147483648
// does not fit an int.
TEST(ParseIniInteger, AcceptsDecimalAndShortHexOnly)
{
    const struct
    {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"+7", true, 7},
        {"-42", true, -42},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"0x2", true, 2},
        {"0X1f", true, 31},
        {"0x7FFFFFFF", true, 2147483647},
        {"0xFFFFFFFF", true, -1},
        {"0x80000000", true, -2147483647 - 1},
        {"0x00000001", true, 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"0x100000000", false, 0},
        {"0x", false, 0},
        {"0xg", false, 0},
        {"0x-1", false, 0},
        {"x12", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"--1", false, 0},
        {" 5", false, 0},
        {"1 2", false, 0},
        {"1e3", false, 0},
        {"12abc", false, 0},
        {"yes", false, 0},
    };
    for (const auto& c : cases) {
        int value = 12345;
        EXPECT_EQ(ParseIniInteger(c.text, value), c.ok) << c.text;
        // The value is compared only after success; what a failed parse leaves in it is not part
        // of this test.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Sections and keys appear in the order they were first written, with CRLF ends and booleans
// stored as 1 or 0. The final listing also shows that no temporary file remains beside the
// settings file.
TEST_F(IniFileTest, WritingCreatesTheFileAndTheSection)
{
    TIniFile ini(path());
    ini.WriteInteger("Users", "Count", 0);
    ini.WriteBool("Settings", "Minimize", true);
    ini.WriteString("Settings", "Gateway", "host");
    ini.UpdateFile();
    EXPECT_TRUE(ini.Exists());
    EXPECT_EQ(contents(), "[Users]\r\nCount=0\r\n[Settings]\r\nMinimize=1\r\nGateway=host\r\n");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Vorn.ini")});
}

// Each write touches one line. Replacing "y = 2" takes the caller's spelling and drops the blanks,
// giving "Y=20". A new key goes after its section's last line that is not blank, so "new=v" lands
// before the empty line. Written lines end in CRLF even among LF neighbours, and "z=3" gains the
// line end it lacked before "w=4" follows it.
TEST_F(IniFileTest, WritesKeepEveryLineTheyDoNotTouch)
{
    put("\xEF\xBB\xBF; head\n"
        "[A]\n"
        "x=1\n"
        "\n"
        "[B]\r\n"
        "y = 2\r\n"
        ";c\r\n"
        "\r\n"
        "[C]\r"
        "z=3");
    TIniFile ini(path());
    ini.WriteString("b", "Y", "20");
    ini.WriteString("A", "new", "v");
    ini.WriteString("C", "w", "4");
    ini.WriteString("D", "k", "v");
    EXPECT_EQ(contents(), "\xEF\xBB\xBF; head\n"
                          "[A]\n"
                          "x=1\n"
                          "new=v\r\n"
                          "\n"
                          "[B]\r\n"
                          "Y=20\r\n"
                          ";c\r\n"
                          "\r\n"
                          "[C]\r"
                          "z=3\r\n"
                          "w=4\r\n"
                          "[D]\r\n"
                          "k=v\r\n");
}

// Sections whose names differ only in case are searched as one, in file order: k is found in the
// first, j only in the last. A write changes the occurrence that a read would find, so k=2 and k=3
// stay. The new key n joins the first S section, not the last.
TEST_F(IniFileTest, DuplicatesAreReadFirstAndKeptByWrites)
{
    put("[S]\r\nk=1\r\nk=2\r\n[T]\r\nk=t\r\n[s]\r\nk=3\r\nj=4\r\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadInteger("S", "k", 0), 1);
    EXPECT_EQ(ini.ReadInteger("S", "j", 0), 4);
    ini.WriteInteger("S", "k", 9);
    ini.WriteInteger("S", "j", 5);
    ini.WriteInteger("S", "n", 6);
    EXPECT_EQ(contents(), "[S]\r\nk=9\r\nk=2\r\nn=6\r\n[T]\r\nk=t\r\n[s]\r\nk=3\r\nj=5\r\n");
}

// WriteStrings takes one pass where it can; whatever the file and the keys, the file it leaves
// is the one that the writes one by one leave.
TEST_F(IniFileTest, WriteStringsLeavesTheFileThatOneWriteAfterAnotherLeaves)
{
    using Values = QList<std::pair<QByteArray, QByteArray>>;
    // One starting file and one list of values, given to both ways of writing.
    struct Case
    {
        const char* what;
        QByteArray file;
        QByteArray section;
        Values values;
    };
    const Values list = {{"Count", "3"}, {"0", "john@northrend"}, {"1", "Bob"}, {"2", "zed"}};
    // The pairs after the plain lists are those where a single pass could go wrong. For example,
    // "k" and "K" name the same key, so the third value must replace the first instead of adding a
    // line. Likewise " k " and "k", or a key with a line break, may meet once cleaned up.
    const Case cases[] = {
        {"no file", {}, "Users", list},
        {"a new section after a last line without its end", "[A]\r\nx=1", "Users", list},
        {"the section is there", "[Users]\r\nCount=9\r\n1=old\r\n\r\n[B]\r\ny=2\r\n", "Users",
         list},
        {"the section is there in other case", "[users]\r\n0=old\r\n", "USERS", list},
        {"a key twice", {}, "S", {{"k", "1"}, {"j", "2"}, {"K", "3"}}},
        {"keys that differ beyond ASCII", {}, "S", {{"\xC4", "1"}, {"\xE4", "2"}}},
        {"a key with blanks around it", {}, "S", {{" k ", "1"}, {"k", "2"}}},
        {"a section name with blanks", {}, " S ", {{"k", "1"}, {"j", "2"}}},
        {"a key that is no key", {}, "S", {{";k", "1"}, {"j", "2"}}},
        {"a line break in a key and a value", {}, "S", {{"a\nb", "1\r\n2"}, {"a", "3"}}},
        {"nothing", "[A]\r\n", "S", {}},
    };
    for (const Case& c : cases) {
        for (const TIniFile::Mode mode : {TIniFile::Mode::Immediate, TIniFile::Mode::Batch}) {
            // A null array means that no file exists, which is a different start from an empty
            // file, so the test is isNull and not isEmpty.
            if (!c.file.isNull())
                put(c.file, QStringLiteral("one.ini"));
            if (!c.file.isNull())
                put(c.file, QStringLiteral("each.ini"));
            {
                // The same calls run in both modes, with UpdateFile committing the batch; in
                // Immediate mode the disk already has the changes by then.
                TIniFile one(path(QStringLiteral("one.ini")), mode);
                one.WriteStrings(c.section, c.values);
                one.UpdateFile();
                TIniFile each(path(QStringLiteral("each.ini")), mode);
                for (const auto& [key, value] : c.values)
                    each.WriteString(c.section, key, value);
                each.UpdateFile();
            }
            EXPECT_EQ(contents(QStringLiteral("one.ini")), contents(QStringLiteral("each.ini")))
                << c.what;
            // Both files must go before the next round, or a case that starts with no file would
            // find the previous result.
            QFile::remove(path(QStringLiteral("one.ini")));
            QFile::remove(path(QStringLiteral("each.ini")));
        }
    }
}

// Both the Users and the users section go, with the blank line that belonged to the first. Were
// only the first removed, "5=stale" would survive and a later read of Users could find it. The
// section written afterwards is a new one at the end of the file.
TEST_F(IniFileTest, EraseSectionRemovesEveryOccurrenceAndAnEmptyListKeepsOnlyCount)
{
    put("[Users]\r\nCount=2\r\n0=a\r\n1=b\r\n\r\n"
        "[MainForm]\r\nWidth=130\r\n"
        "[users]\r\n5=stale\r\n"
        "[Ignore]\r\nCount=0\r\n");
    TIniFile ini(path());
    ini.EraseSection("USERS");
    EXPECT_FALSE(ini.SectionExists("Users"));
    ini.WriteInteger("Users", "Count", 0);
    ini.UpdateFile();
    EXPECT_EQ(contents(),
              "[MainForm]\r\nWidth=130\r\n[Ignore]\r\nCount=0\r\n[Users]\r\nCount=0\r\n");
    EXPECT_EQ(readList(TIniFile(path()), "Users"), "");
}

// With nothing to remove there is no change to save, so neither the erase nor UpdateFile may
// create the file.
TEST_F(IniFileTest, ErasingASectionThatIsNotThereWritesNothing)
{
    TIniFile ini(path());
    ini.EraseSection("Users");
    ini.UpdateFile();
    EXPECT_FALSE(ini.Exists());
}

TEST_F(IniFileTest, BytesComeBackAsWrittenAndLineBreaksCannotAddLines)
{
    QByteArray value;
    // Takes in each byte value except CR and LF, so NUL, quotes, semicolons and equals signs all
    // have to survive inside a value.
    for (int i = 0; i < 256; ++i) {
        if (i != '\r' && i != '\n')
            value += static_cast<char>(i);
    }
    value = "x" + value + "x"; // leading and trailing blanks read back trimmed
    {
        // The block ends this object before the file is read again, so the values checked below
        // come from disk.
        TIniFile ini(path());
        ini.WriteString("S", "bytes", value);
        ini.WriteString("S", "broken", "a\r\n[Settings]\r\nPassword=p");
    }
    const TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("S", "bytes", ""), value);
    // The value is cut at its first line break. Written whole, it would have added a Settings
    // section with a Password key to the file.
    EXPECT_EQ(ini.ReadString("S", "broken", ""), "a");
    EXPECT_FALSE(ini.SectionExists("Settings"));
}

TEST_F(IniFileTest, AWriteMakesTheMissingFoldersForTheOwnerAlone)
{
    const QByteArray top = QFile::encodeName(dir.path());
    // Sets a mode other than 0700 on the existing folder; otherwise a write that also changed this
    // folder to 0700 would go unnoticed.
    ASSERT_EQ(chmod(top.constData(), 0755), 0);
    TIniFile ini(path(QStringLiteral("config/vorn/Vorn.ini")));
    ini.WriteInteger("S", "k", 1);
    ini.UpdateFile();
    EXPECT_EQ(contents(QStringLiteral("config/vorn/Vorn.ini")), "[S]\r\nk=1\r\n");
    const auto mode = [](const QString& folder) {
        struct stat st
        {
        };
        // The mask drops the file type bits and keeps the permissions. A failed stat gives 0,
        // which matches none of the expected modes, so a missing folder fails the check.
        return stat(QFile::encodeName(folder).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(mode(path(QStringLiteral("config"))), 0700u);
    EXPECT_EQ(mode(path(QStringLiteral("config/vorn"))), 0700u);
    EXPECT_EQ(mode(dir.path()), 0755u) << "a folder that was there keeps its mode";
}

TEST_F(IniFileTest, ReplacingTheFileKeepsItsPermissions)
{
    put("[S]\r\nk=1\r\n");
    const QByteArray name = QFile::encodeName(path());
    // 0640 is neither what the common umask of 022 gives a new file nor the owner-only 0600, so it
    // can hardly come about by chance when the file is replaced.
    ASSERT_EQ(chmod(name.constData(), 0640), 0);
    TIniFile(path()).WriteInteger("S", "k", 2);
    struct stat st
    {
    };
    ASSERT_EQ(stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniFileTest, AFailedWriteNamesTheFullPathAndLeavesNothingBehind)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("is-a-folder")));
    put("not a folder", QStringLiteral("plain"));
    // Three ways to be unwritable: the parent is a plain file, a folder further up is a plain
    // file, and the target itself is a folder.
    const QString targets[] = {
        QStringLiteral("plain/Vorn.ini"),
        QStringLiteral("plain/missing/Vorn.ini"),
        QStringLiteral("is-a-folder"),
    };
    // Taken after the setup, so the comparison in the loop shows only what a failed write adds or
    // removes.
    const QStringList before = entries();
    for (const QString& target : targets) {
        const QString full = QFileInfo(path(target)).absoluteFilePath();
        TIniFile ini(path(target));
        try {
            ini.WriteString("Settings", "User", "me");
            // ADD_FAILURE does not end the test, so the remaining targets are still tried.
            ADD_FAILURE() << "no error writing " << full.toStdString();
        } catch (const EIniWriteError& e) {
            EXPECT_EQ(e.what(), "Unable to write to " + full.toStdString());
            EXPECT_EQ(e.path(), full);
        }
        EXPECT_EQ(entries(), before);
    }
    // entries() lists only the top level, so the inside of this folder needs its own check.
    EXPECT_TRUE(QDir(path(QStringLiteral("is-a-folder"))).isEmpty());
}

// A file beyond the limit is not read (a sparse one of 1 GB uses no disk and, unread, no time),
// and never replaced: every write fails naming the file and the reason.
TEST_F(IniFileTest, AFileBeyondTheSizeLimitIsNeitherReadNorReplaced)
{
    const QByteArray head = "[Settings]\r\nUser=me\r\n";
    const struct
    {
        qint64 size;
        // The limit is inclusive: a file of exactly that size is read, one byte more is not.
        bool read;
    } cases[] = {{kMaxIniFileBytes, true}, {kMaxIniFileBytes + 1, false}, {qint64(1) << 30, false}};
    for (const auto& c : cases) {
        put(head);
        // Growing the file pads it with zero bytes after the short head, so the Settings section
        // stays at the start whatever the size.
        ASSERT_TRUE(QFile::resize(path(), c.size));
        const std::string what = std::to_string(c.size) + " bytes";
        const QString full = QFileInfo(path()).absoluteFilePath();
        {
            TIniFile ini(path());
            EXPECT_TRUE(ini.Exists()) << what;
            EXPECT_EQ(ini.ReadString("Settings", "User", "default"), c.read ? "me" : "default")
                << what;
            if (c.read) {
                EXPECT_TRUE(ini.ReadError().isEmpty()) << what;
                // The file within the limit was read normally, so the refusals below do not apply
                // to it.
                continue;
            }
            EXPECT_TRUE(ini.ReadError().contains(full)) << ini.ReadError().toStdString();
            EXPECT_TRUE(ini.ReadError().contains(QStringLiteral("larger than 64 MiB")))
                << ini.ReadError().toStdString();
            try {
                ini.WriteString("Settings", "User", "you");
                ADD_FAILURE() << "no error writing " << what;
            } catch (const EIniWriteError& e) {
                EXPECT_EQ(e.path(), full);
                EXPECT_EQ(e.what(), "Unable to write to " + full.toStdString() +
                                        ". It is larger than 64 MiB, so it was not read.");
            }
            EXPECT_THROW(ini.EraseSection("Settings"), EIniWriteError) << what;
        }
        {
            TIniFile batch(path(), TIniFile::Mode::Batch);
            // A batch normally reports trouble at UpdateFile. Here the write itself throws, since
            // the existing contents are unknown and a commit would replace them. The refused
            // change is not kept, so the UpdateFile that follows has nothing to do.
            EXPECT_THROW(batch.WriteInteger("ChatForm", "Width", 300), EIniWriteError) << what;
            EXPECT_NO_THROW(batch.UpdateFile()) << "nothing pending";
        }
        EXPECT_EQ(QFileInfo(path()).size(), c.size) << what;
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Reads back only the head; loading a whole file of 1 GB to compare it would be slow.
        EXPECT_EQ(file.read(head.size()), head) << what;
        EXPECT_EQ(entries(), QStringList{QStringLiteral("Vorn.ini")}) << what;
    }
}

// Only names made of a dot, this file's name, a dot and a six-character ending are removed. The
// ending "old" is too short, and the third name belongs to Vorn.ini2, whose own write may still be
// using it.
TEST_F(IniFileTest, TemporariesLeftByAKillGoWithTheNextWrite)
{
    put("[Users]\r\nCount=", QStringLiteral(".Vorn.ini.Ab12Cd"));
    put("not one of ours", QStringLiteral(".Vorn.ini.old"));
    put("another file's", QStringLiteral(".Vorn.ini2.Ab12Cd"));
    TIniFile ini(path(QStringLiteral("Vorn.ini")));
    ini.WriteString("Settings", "Gateway", "europe.battle.net");
    EXPECT_EQ(entries(),
              (QStringList{QStringLiteral(".Vorn.ini.old"), QStringLiteral(".Vorn.ini2.Ab12Cd"),
                           QStringLiteral("Vorn.ini")}));
}

TEST_F(IniFileTest, TheErrorNamesTheFullPathOfARelativeName)
{
    put("not a folder", QStringLiteral("plain"));
    // The working directory is shared by the whole process, so it is put back before the temporary
    // folder is deleted and other tests run.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TIniFile ini(QStringLiteral("plain/Vorn.ini"));
    try {
        ini.WriteInteger("Users", "Count", 0);
        ADD_FAILURE() << "no error";
    } catch (const EIniWriteError& e) {
        EXPECT_EQ(e.path(), QDir(dir.path()).absoluteFilePath(QStringLiteral("plain/Vorn.ini")));
    }
    QDir::setCurrent(previous);
}

TEST_F(IniFileTest, AWriteThatFailsHalfwayLeavesTheOldFileByteForByte)
{
    // The line of 4000 semicolons keeps the file above the 1000-byte limit used below, even with
    // Users erased, so both the write and the erase fail partway.
    const QByteArray original = "[Users]\r\nCount=1\r\n0=alpha\r\n[MainForm]\r\nWidth=130\n" +
                                QByteArray(4000, ';') + "\r\n";
    put(original);
    TIniFile ini(path());
    {
        // The limit holds only until the block ends; the write of Height further down needs it
        // gone.
        const FileSizeLimit limit(1000);
        EXPECT_THROW(ini.WriteString("Users", "1", "beta"), EIniWriteError);
        EXPECT_THROW(ini.EraseSection("Users"), EIniWriteError);
    }
    EXPECT_EQ(contents(), original);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Vorn.ini")});

    // The failed writes left no trace in the object either.
    EXPECT_EQ(ini.ReadString("Users", "1", "none"), "none");
    ini.WriteInteger("MainForm", "Height", 300);
    // Height appears but "1=beta" does not: a change that failed must not stay pending and slip
    // out with the next successful write.
    EXPECT_EQ(contents(), "[Users]\r\nCount=1\r\n0=alpha\r\n[MainForm]\r\nWidth=130\n" +
                              QByteArray(4000, ';') + "\r\nHeight=300\r\n");
}

// A write creates missing folders, but UpdateFile does not bring back one removed after the write.
// It throws, so the caller learns that the settings are no longer on disk.
TEST_F(IniFileTest, UpdateFileFailsWhenTheFolderHasGone)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString target = path(QStringLiteral("sub/Vorn.ini"));
    TIniFile ini(target);
    ini.WriteInteger("S", "k", 1);
    ASSERT_TRUE(QDir(path(QStringLiteral("sub"))).removeRecursively());
    EXPECT_THROW(ini.UpdateFile(), EIniWriteError);
}

TEST_F(IniFileTest, ABatchReachesTheDiskWholeAtUpdateFileOrNotAtAll)
{
    const QByteArray original =
        "[Users]\r\nCount=2\r\n0=a\r\n1=b\r\n" + QByteArray(4000, ';') + "\r\n";
    // Three batches run against this file: one dropped, one whose commit fails, and one that
    // succeeds.
    put(original);
    {
        // The object goes out of scope without UpdateFile, and its destructor must not commit. A
        // caller that leaves early, by an exception for instance, thus keeps the old list instead
        // of a half-built one.
        TIniFile ini(path(), TIniFile::Mode::Batch);
        ini.EraseSection("Users");
        ini.WriteInteger("Users", "Count", 3);
        EXPECT_EQ(contents(), original) << "nothing on disk before UpdateFile";
        EXPECT_EQ(ini.ReadInteger("Users", "Count", 0), 3) << "the object sees its own changes";
    }
    EXPECT_EQ(contents(), original) << "an uncommitted batch is dropped";

    {
        TIniFile ini(path(), TIniFile::Mode::Batch);
        ini.EraseSection("Users");
        ini.WriteInteger("Users", "Count", 1);
        // Erasing Users also removes the 4000 semicolons, which lie in that section. Without this
        // long value the new file would fit within 1000 bytes and the commit would succeed.
        ini.WriteString("Users", "0", QByteArray(5000, 'x'));
        // Set after the changes, which stay in memory, so that UpdateFile is the call that meets
        // it.
        const FileSizeLimit limit(1000);
        EXPECT_THROW(ini.UpdateFile(), EIniWriteError);
    }
    EXPECT_EQ(contents(), original) << "a failed commit leaves the old file";
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Vorn.ini")});

    TIniFile ini(path(), TIniFile::Mode::Batch);
    ini.EraseSection("Users");
    ini.WriteInteger("Users", "Count", 1);
    ini.WriteString("Users", "0", "c");
    ini.UpdateFile();
    // A fresh object reads the list back, so the result comes from the file and not from the
    // batch's memory.
    EXPECT_EQ(readList(TIniFile(path()), "Users"), "c|");
}
