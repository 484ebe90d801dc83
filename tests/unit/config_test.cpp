#include "config/ListSection.h"
#include "config/ScramblePassword.h"
#include "config/Settings.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

class ConfigFile : public ::testing::Test
{
protected:
    // Gives only the name: the file does not exist until a test writes it, which the test of the
    // defaults depends on.
    QString Path() const { return dir.filePath(QStringLiteral("Vorn.ini")); }
    void WriteRaw(const QByteArray& bytes) const
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Raw() const
    {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

const QByteArray kKey = VORN_SCRAMBLE_KEY_FOR_TESTS;

} // namespace

TEST(ScramblePassword, IsItsOwnInverseAndKeepsTheLength)
{
    const QList<QByteArray> passwords = {"", "abc", "correct horse battery",
                                         QByteArray("\x00\x01\xff\x80 x ", 7),
                                         QByteArray(100, 'z')};
    for (const QByteArray& p : passwords) {
        const QByteArray s = ScramblePassword(p);
        EXPECT_EQ(s.size(), p.size());
        EXPECT_EQ(ScramblePassword(s), p);
    }
}

TEST(ScramblePassword, KeyRepeatsEvery16BytesAndPrintableGoesHigh)
{
    // Four characters longer than the key, so positions 16 to 19 must wrap round to key bytes 0 to
    // 3.
    const QByteArray password = "abcdefghijklmnopqrst"; // 20 characters
    const QByteArray s = ScramblePassword(password);
    ASSERT_EQ(s.size(), 20);
    for (int i = 0; i < s.size(); ++i) {
        // XOR with the key, then complement. A printable character has its top bit clear, so with
        // a key byte below 128 the XOR leaves that bit clear and the complement sets it, giving
        // 128 or more.
        const auto expected = static_cast<char>(~(password[i] ^ kKey[i % 16]));
        EXPECT_EQ(s[i], expected) << "byte " << i;
        EXPECT_GE(static_cast<unsigned char>(s[i]), 128) << "byte " << i;
    }
    // The 1st and the 17th bytes use the same key character.
    EXPECT_EQ(s[0] ^ password[0], s[16] ^ password[16]);
}

TEST(StoredPassword, EveryPasswordReadsBackExactly)
{
    // Passwords whose scrambled form holds bytes a line cannot carry: for each, find the
    // password byte that scrambles into the troublesome one at that position.
    const auto plainFor = [](char scrambled, int pos) {
        // The scramble solved for its input: from s = ~(p ^ k) follows p = ~s ^ k. The complement
        // applies to the scrambled byte before the XOR.
        return static_cast<char>(~scrambled ^ kKey[pos % 16]);
    };
    QList<QByteArray> passwords = {"", "secret", QByteArray(40, 'q')};
    for (char bad : {'\0', '\r', '\n'})
        passwords.append(QByteArray("ab") + plainFor(bad, 2) + "cd");
    // A blank at either end, or a pair of enclosing quotes, is what an INI reader may strip from a
    // value, so these passwords scramble into exactly that.
    passwords.append(QByteArray(1, plainFor(' ', 0)) + "xyz");
    passwords.append(QByteArray("xyz") + plainFor('\t', 3));
    passwords.append(QByteArray(1, plainFor('"', 0)) + "mid" + plainFor('"', 4));
    // Scrambles into text that begins with the first five characters of kHexMarker, so a plain
    // value could be mistaken for a marked one when read back.
    QByteArray markerLike;
    for (int i = 0; i < 5; ++i)
        markerLike += plainFor(kHexMarker[i], i);
    passwords.append(markerLike + "tail");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vorn.ini"));
    for (const QByteArray& p : passwords) {
        {
            // All passwords go through the same file, so each write must also replace the value
            // left by the one before it.
            TIniFile ini(path);
            TSettings s;
            s.Password = p;
            WriteSettings(ini, s);
        }
        const TIniFile ini(path);
        EXPECT_EQ(ReadSettings(ini).Password, p) << p.toHex().constData();
    }
}

TEST(StoredPassword, PlainScrambledFormIsKeptForOrdinaryPasswords)
{
    EXPECT_EQ(EncodeStoredPassword("abc"), ScramblePassword("abc"));
    EXPECT_EQ(EncodeStoredPassword(""), QByteArray());
}

TEST_F(ConfigFile, MissingFileGivesDefaults)
{
    const TIniFile ini(Path());
    const TSettings s = ReadSettings(ini);
    EXPECT_EQ(s, TSettings{});
    EXPECT_FALSE(s.Minimize);
    EXPECT_FALSE(s.OfficeXP);
    EXPECT_TRUE(s.Sounds);
    EXPECT_TRUE(s.Notifications);
    EXPECT_EQ(s.Gateway, "europe.battle.net");
    EXPECT_EQ(kGatewayHosts.at(1), s.Gateway);
    EXPECT_FALSE(s.Force);
    EXPECT_TRUE(s.Anonymous);
    EXPECT_TRUE(s.User.isEmpty());
    EXPECT_TRUE(s.Password.isEmpty());
    EXPECT_FALSE(QFile::exists(Path())) << "reading never creates the file";
}

TEST_F(ConfigFile, SettingsRoundTripInFileOrder)
{
    TSettings s;
    s.Minimize = true;
    s.Sounds = false;
    s.Notifications = false;
    s.Gateway = "uswest.battle.net";
    s.Anonymous = false;
    s.User = "john";
    s.Password = "pw3";
    s.Dialect = TDialect::Pvpgn;
    s.Encoding = TTextEncoding::Utf8;
    {
        TIniFile ini(Path());
        WriteSettings(ini, s);
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadSettings(TIniFile(Path())), s);
    const QByteArray raw = Raw();
    const QList<QByteArray> order = {
        "Minimize=",  "OfficeXP=", "Sounds=",   "Notifications=", "Gateway=", "Force=",
        "Anonymous=", "User=",     "Password=", "Dialect=",       "Encoding="};
    qsizetype at = 0;
    for (const QByteArray& key : order) {
        const qsizetype next = raw.indexOf(key, at);
        ASSERT_GE(next, at) << key.constData();
        at = next;
    }
    EXPECT_TRUE(raw.contains("Password=" + ScramblePassword("pw3")));
}

TEST_F(ConfigFile, UnreadableValuesGiveDefaults)
{
    WriteRaw("[Settings]\r\nMinimize=yes\r\nSounds=0x0\r\nAnonymous=banana\r\n"
             "Notifications=off\r\n");
    const TSettings s = ReadSettings(TIniFile(Path()));
    EXPECT_FALSE(s.Minimize);
    EXPECT_FALSE(s.Sounds);
    EXPECT_TRUE(s.Notifications);
    EXPECT_TRUE(s.Anonymous);
}

TEST_F(ConfigFile, TheEncodingIsOneOfFourNamesAndOtherwiseWindows1252)
{
    const struct
    {
        const char* line; // nullptr: no Encoding key
        TTextEncoding read;
        const char* written;
    } cases[] = {
        {nullptr, TTextEncoding::Cp1252, "cp1252"},
        {"Encoding=cp1252", TTextEncoding::Cp1252, "cp1252"},
        {"Encoding=cp1250", TTextEncoding::Cp1250, "cp1250"},
        {"Encoding=CP1251", TTextEncoding::Cp1251, "cp1251"},
        {"Encoding=utf-8", TTextEncoding::Utf8, "utf-8"},
        {"Encoding=UTF-8 ", TTextEncoding::Utf8, "utf-8"},
        {"Encoding=", TTextEncoding::Cp1252, "cp1252"},
        {"Encoding=utf8", TTextEncoding::Cp1252, "cp1252"},
        {"Encoding=koi8-r", TTextEncoding::Cp1252, "cp1252"},
        {"Encoding=1250", TTextEncoding::Cp1252, "cp1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "no key");
        WriteRaw(QByteArray("[Settings]\r\nUser=\xc5\x81ukasz\r\n") +
                 (c.line ? QByteArray(c.line) + "\r\n" : QByteArray()));
        const TSettings s = ReadSettings(TIniFile(Path()));
        EXPECT_EQ(s.Encoding, c.read);
        EXPECT_EQ(s.User, "\xc5\x81ukasz") << "the file's bytes, whatever the encoding";
        {
            TIniFile ini(Path());
            WriteSettings(ini, s);
            ini.UpdateFile();
        }
        EXPECT_TRUE(Raw().contains(QByteArray("\r\nEncoding=") + c.written + "\r\n"));
        EXPECT_TRUE(Raw().contains("\r\nUser=\xc5\x81ukasz\r\n"));
    }
}

TEST_F(ConfigFile, ListSectionReadingFollowsCount)
{
    struct Case
    {
        const char* file;
        QList<QByteArray> names;
    };
    // Count alone sets the length: 0x2 hides key 2, and a missing index within the count gives an
    // empty name. A count that is negative, unreadable or absent gives an empty list. Section and
    // key names match in any letter case, and of repeated keys or sections the first one wins.
    const Case cases[] = {
        {"[Users]\r\nCount=0x2\r\n0=a\r\n1=b\r\n2=c\r\n", {"a", "b"}},
        {"[Users]\r\nCount=3\r\n0=a\r\n2=c\r\n", {"a", "", "c"}},
        {"[Users]\r\nCount=2\r\n0=only\r\n", {"only", ""}},
        {"[Users]\r\nCount=two\r\n0=a\r\n", {}},
        {"[Users]\r\nCount=-4\r\n0=a\r\n", {}},
        {"[Other]\r\nCount=1\r\n0=a\r\n", {}},
        {"[users]\r\nCOUNT=1\r\n0=first\r\n0=second\r\n[Users]\r\n0=third\r\n", {"first"}},
    };
    for (const Case& c : cases) {
        WriteRaw(c.file);
        EXPECT_EQ(ReadListSection(TIniFile(Path()), "Users"), c.names) << c.file;
    }
}

TEST_F(ConfigFile, AHugeCountIsCapped)
{
    WriteRaw("[Users]\r\nCount=2147483647\r\n0=a\r\n");
    const QList<QByteArray> names = ReadListSection(TIniFile(Path()), "Users");
    ASSERT_EQ(names.size(), kMaxListEntries);
    EXPECT_EQ(names.front(), "a");
    EXPECT_TRUE(names.back().isEmpty());
}

// Names with blanks or quotes at their ends read back as they were written; ordinary names keep
// their plain form in the file.
TEST_F(ConfigFile, NamesWithBlanksOrQuotesAtTheirEndsReadBackExactly)
{
    const QList<QByteArray> names = {" spaced ", "\"quoted\"", "'single'", "\ttab", "trail ", "\"",
                                     "\"\"",     "a\"b",       "\"half",   "plain", ""};
    {
        TIniFile ini(Path());
        WriteListSection(ini, "Users", names);
    }
    EXPECT_EQ(ReadListSection(TIniFile(Path()), "Users"), names);
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_TRUE(raw.contains("\r\n9=plain\r\n")) << raw.constData();
    EXPECT_TRUE(raw.contains("\r\n7=a\"b\r\n")) << raw.constData();
    EXPECT_TRUE(raw.contains("\r\n0=\" spaced \"\r\n")) << raw.constData();
}

// A list that grew past the cap is read whole, and the exit save writes back what was read.
TEST_F(ConfigFile, AListLongerThanTheCapLosesNoName)
{
    QList<QByteArray> stored;
    for (int i = 0; i < kMaxListEntries + 2; ++i)
        stored.append("w" + QByteArray::number(i).rightJustified(6, '0'));
    {
        TIniFile ini(Path());
        WriteListSection(ini, "Users", stored);
    }
    const QList<QByteArray> read = ReadListSection(TIniFile(Path()), "Users");
    EXPECT_EQ(read, stored);
    {
        TIniFile ini(Path());
        WriteListSection(ini, "Users", read);
    }
    EXPECT_EQ(ReadListSection(TIniFile(Path()), "Users"), stored);
}

// Past the cap only the keys the section has are read, so a damaged Count costs nothing more.
TEST_F(ConfigFile, BeyondTheCapOnlyTheKeysThatAreThereCount)
{
    const QByteArray cap = QByteArray::number(kMaxListEntries);
    const QByteArray next = QByteArray::number(kMaxListEntries + 1);
    const struct
    {
        QByteArray file;
        QByteArray front;
        QList<QByteArray> tail; // after the first kMaxListEntries places
    } cases[] = {
        {"[Users]\r\nCount=4000000000\r\n0=a\r\n1=b\r\n2=c\r\n", "a", {}},
        {"[Users]\r\nCount=99999999999999999999\r\n0=a\r\n2000000000=z\r\n", "a", {"z"}},
        {"[Users]\r\nCount=2147483647\r\n2147483646=last\r\n" + next + "=y\r\n" + cap + "=x\r\n",
         "",
         {"x", "y", "last"}},
        {"[Users]\r\nCount=" + next + "\r\n" + next + "=beyond count\r\n" + cap + "=x\r\n",
         "",
         {"x"}},
        {"[Users]\r\nCount=2147483647\r\n0" + next + "=padded\r\n+" + next + "=signed\r\n0x" +
             QByteArray::number(kMaxListEntries + 1, 16) + "=hex\r\n",
         "",
         {}},
    };
    for (const auto& c : cases) {
        WriteRaw(c.file);
        const QList<QByteArray> names = ReadListSection(TIniFile(Path()), "Users");
        ASSERT_EQ(names.size(), kMaxListEntries + c.tail.size()) << c.file.constData();
        EXPECT_EQ(names.mid(kMaxListEntries), c.tail) << c.file.constData();
        EXPECT_EQ(names.front(), c.front) << c.file.constData();
    }
}

TEST_F(ConfigFile, ListSectionWritingLeavesNoOldKeys)
{
    {
        TIniFile ini(Path());
        WriteListSection(ini, "Users", {"a", "b", "c"});
        // Count=0 alone would already hide the old names from the reader, so the raw bytes are
        // checked for a leftover key as well.
        WriteListSection(ini, "Users", {});
    }
    const QByteArray raw = Raw();
    EXPECT_TRUE(raw.contains("[Users]"));
    EXPECT_TRUE(raw.contains("Count=0"));
    EXPECT_FALSE(raw.contains("0=a"));
    EXPECT_EQ(ReadListSection(TIniFile(Path()), "Users"), QList<QByteArray>{});
}

TEST(SettingsRecord, SnapshotIsACopy)
{
    TSettingsRecord record;
    record.Change([](TSettings& s) { s.Gateway = "asia.battle.net"; });
    TSettings copy = record.Snapshot();
    record.Change([](TSettings& s) { s.Gateway = "useast.battle.net"; });
    EXPECT_EQ(copy.Gateway, "asia.battle.net");
    EXPECT_EQ(record.Snapshot().Gateway, "useast.battle.net");
    // A worker's snapshot shares no text with the record, which the window thread edits.
    record.Change([](TSettings& s) {
        s.User = QByteArray("john");
        s.Password = QByteArray("secret");
    });
    const TSettings own = record.Snapshot();
    // QByteArray shares its buffer between copies until one is modified. isDetached is true only
    // when nothing else holds the buffer, so an ordinary copy of the record would fail here.
    EXPECT_TRUE(own.Gateway.isDetached() && own.User.isDetached() && own.Password.isDetached());
}

TEST(SettingsRecord, TheEncodingFollowsEveryWayOfChangingTheRecord)
{
    TSettingsRecord record;
    EXPECT_EQ(record.Encoding(), TTextEncoding::Cp1252);
    record.Change([](TSettings& s) { s.Encoding = TTextEncoding::Cp1251; });
    EXPECT_EQ(record.Encoding(), TTextEncoding::Cp1251);
    TSettings utf8;
    utf8.Encoding = TTextEncoding::Utf8;
    record.Assign(utf8);
    EXPECT_EQ(record.Encoding(), TTextEncoding::Utf8);
    record.Assign(TSettings{});
    EXPECT_EQ(record.Encoding(), TTextEncoding::Cp1252);
}
