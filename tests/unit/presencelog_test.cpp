/*
 * Checks the presence log from a single line up to the recorder that keeps it. Lines are written
 * and parsed back, damaged logs are read, and the store is asked about its users, after which the
 * recorder is driven by changes to a roster. It reads the log after Start, gathers roster changes
 * until a Flush or a turn of the event loop, and holds them back while the log is being read. The
 * recorder tests therefore load first and step their own clock by hand, which makes the times in
 * the expected lines exact.
 */
#include "app/PresenceLog.h"
#include "app/PresenceRecorder.h"
#include "app/Roster.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// A file that cannot be opened reads as empty, so a missing log and an empty one look the same to
// the tests.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion leaves only this function, and the test that called it runs on. The content
// reaches the disk when the file object closes at the end.
void Write(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

} // namespace

TEST(PresenceLine, WritesEveryByteOfNamesAndPlacesSoThatTheyReadBack)
{
    struct Case
    {
        const char* what;
        TPresenceChange change;
        QByteArray line;
    };
    // One blank separates the fields, so blanks inside a name or place are written as %20. The
    // escape byte becomes %25, or else a place that really is "%20" would read back as a blank.
    // The name with a NUL is built with its length of 6, since a plain literal would end at the
    // NUL.
    const Case cases[] = {
        {"plain",
         {1735826520, "alice", TPresence::Online, "channel: Clan"},
         "1735826520 on alice channel:%20Clan\n"},
        {"blanks and quotes",
         {7, "a b\"c", TPresence::Away, "game: \"x y\""},
         "7 away a%20b\"c game:%20\"x%20y\"\n"},
        {"the escape byte itself", {8, "100%", TPresence::Dnd, "%20"}, "8 dnd 100%25 %2520\n"},
        {"high bytes stand as they are",
         {9, "\xe9mile\xff", TPresence::Online, "\x80\x9f"},
         "9 on \xe9mile\xff \x80\x9f\n"},
        {"line ends, tabs, NUL and DEL",
         {10, QByteArray("a\r\n\t\0\x7f", 6), TPresence::Offline, ""},
         "10 off a%0D%0A%09%00%7F \n"},
        {"empty name and place", {11, "", TPresence::Unknown, ""}, "11 unk  \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PresenceLine(c.change), c.line) << c.what;
        // The parser takes a line without its line end, which PresenceLine adds, so the last byte
        // is cut off first.
        const auto back = ParsePresenceLine(QByteArrayView(c.line).chopped(1));
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(*back, c.change) << c.what;
    }
    // Not a presence of its own: the mark is not logged as one.
    EXPECT_EQ(PresenceLine({1, "x", TPresence::NewMessage, ""}), "1 unk x \n");
}

TEST(PresenceLine, AnythingElseIsNoLine)
{
    // A line has exactly four fields, and an empty place still needs the blank before it: "300 off
    // bob " is a line, but without its last blank it would have three fields and be refused.
    const QByteArray bad[] = {
        "",
        "1735826520",
        "1735826520 on alice",       // three fields
        "1735826520 online alice x", // not a presence word
        "-5 on alice x",             // not a time
        "17x5 on alice x",
        "1234567890123 on alice x",         // far too long for a time
        "180000010018000000100 on alice x", // so long that reading it all would overflow
        " on alice x",
        "5 on ali ce x",  // a raw blank is one field too many
        "5 on alice x\r", // a raw control byte
        "5 on al\tice x",
        "5 on alice %2", // a cut escape
        "5 on alice %zz",
        "5 on alice %2a", // escapes are written upper case only
        "\x80\x81 garbage",
    };
    // Percent encoding keeps control and high bytes readable in a failure message.
    for (const QByteArray& line : bad)
        EXPECT_FALSE(ParsePresenceLine(line)) << line.toPercentEncoding().constData();
}

TEST(PresenceLog, ReadingSkipsGarbageAndDropsATornLastLine)
{
    const QByteArray text = "100 on alice channel:%20x\n"
                            "this is not a line\n"
                            "\n"
                            "200 away alice channel:%20x\n"
                            "300 off bob \n"
                            "400 on bo"; // a kill in the middle of the last write
    const TPresenceLoad load = ParsePresenceLog(text);
    // Five lines have a line end, and two of them, the sentence and the empty one, are skipped.
    // The torn tail counts in neither figure; it is reported by its own flag.
    EXPECT_EQ(load.lines, 5);
    EXPECT_EQ(load.skipped, 2);
    EXPECT_TRUE(load.tornTail);
    EXPECT_EQ(load.store.Count(), 3);
    EXPECT_EQ(load.store.State("bob")->presence, TPresence::Offline);
    EXPECT_EQ(load.store.State("alice")->presence, TPresence::Away);

    // From a file too, across the reader's chunks.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presence.log"));
    QByteArray big;
    // Well over four million bytes in all. The times rise by one second a line, so file order is
    // also time order, which the byte for byte comparison below depends on.
    for (int i = 0; i < 60000; ++i)
        big += PresenceLine({1000 + i, "user" + QByteArray::number(i % 7), TPresence(i % 4),
                             "channel: a long enough place to cross a chunk"});
    Write(path, big + "99 on torn");
    const TPresenceLoad file = LoadPresenceLog(path);
    EXPECT_EQ(file.store.Count(), 60000);
    EXPECT_EQ(file.skipped, 0);
    EXPECT_TRUE(file.tornTail);
    EXPECT_EQ(file.store.LinesSince(0), big) << "the lines come back as written, in time order";
    // A log that does not exist yet loads as an empty one.
    EXPECT_EQ(LoadPresenceLog(dir.filePath(QStringLiteral("none"))).lines, 0);
}

TEST(PresenceLog, AnAppendAfterATornLineStartsALineOfItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presence.log"));
    // Without a line end put in first, the new text would run on from "ali" and make one broken
    // line, losing bob's change as well. With it, only the cut line is lost, and the next reading
    // counts it as skipped instead of torn.
    Write(path, "100 on alice x\n200 away ali");
    ASSERT_EQ(AppendPresenceLine(path, PresenceLine({300, "bob", TPresence::Online, "y"})), 0);
    EXPECT_EQ(Read(path), "100 on alice x\n200 away ali\n300 on bob y\n");
    const TPresenceLoad load = LoadPresenceLog(path);
    EXPECT_EQ(load.store.Count(), 2);
    EXPECT_EQ(load.skipped, 1);
    EXPECT_FALSE(load.tornTail);
}

TEST(PresenceStore, KeepsEachUsersStretchesForTheTip)
{
    TPresenceStore s;
    s.Add(100, "alice", TPresence::Online, "channel: a");
    s.Add(150, "alice", TPresence::Away, "channel: a"); // still logged on
    s.Add(200, "alice", TPresence::Offline, "");
    s.Add(300, "bob", TPresence::Dnd, "");
    s.Add(400, "alice", TPresence::Online, "game: x");
    s.Add(350, "alice", TPresence::Unknown, ""); // earlier than the last: taken at its time
    s.Add(500, "x", TPresence::NewMessage, "");  // not a presence

    const auto alice = s.State("alice");
    ASSERT_TRUE(alice);
    // The change given as 350 is taken at 400, the newest time so far, which keeps the store in
    // time order. Alice's second session thus starts and ends at 400: no logon time remains, and
    // 400 becomes the time she was last seen.
    EXPECT_EQ(alice->presence, TPresence::Unknown);
    EXPECT_EQ(alice->changed, 400);
    EXPECT_EQ(alice->loggedOn, 0);
    EXPECT_EQ(alice->lastSeen, 400);
    const auto bob = s.State("bob");
    // Do not disturb counts as logged on. Bob has not left since, so he has no last seen time.
    EXPECT_EQ(bob->loggedOn, 300);
    EXPECT_EQ(bob->lastSeen, 0);
    EXPECT_FALSE(s.State("x"));
    EXPECT_FALSE(s.State("Alice")) << "names are the roster's bytes";
    // Seven calls, but the message mark for x was not taken in.
    EXPECT_EQ(s.Count(), 6);
    EXPECT_EQ(s.Oldest(), 100);
    EXPECT_EQ(s.Newest(), 400);

    const QList<TPresenceChange> from = s.ChangesOf("alice", 190);
    ASSERT_EQ(from.size(), 4) << "the one before 190 tells the state at 190";
    EXPECT_EQ(from[0], (TPresenceChange{150, "alice", TPresence::Away, "channel: a"}));
    EXPECT_EQ(from[3], (TPresenceChange{400, "alice", TPresence::Unknown, ""}));

    // Unlike ChangesOf, this gives only lines from the asked time on, with no earlier one to tell
    // the state before it.
    EXPECT_EQ(s.LinesSince(250), "300 dnd bob \n"
                                 "400 on alice game:%20x\n"
                                 "400 unk alice \n");
}

class PresenceRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("presence.log"));
        roster_.AppendAll({"alice", "bob"});
    }
    // The default bound of 64 MiB is far above what these tests write, so only a test that passes
    // a small one sees the log compacted for its growth.
    std::unique_ptr<TPresenceRecorder> Make(int days = 90, qint64 bound = qint64(64) << 20)
    {
        TPresenceRecorderOptions o;
        o.path = path_;
        o.retentionDays = days;
        // The clock reads the fixture's now_ at the moment of asking, so a test moves time by
        // changing that field. The recorder must not outlive the fixture.
        o.clock = [this] { return now_; };
        o.growthBound = bound;
        return std::make_unique<TPresenceRecorder>(roster_, o);
    }
    static void Load(TPresenceRecorder& r)
    {
        // The spy must exist before Start, or a signal sent early would be missed and the wait
        // would run into its limit.
        QSignalSpy loaded(&r, &TPresenceRecorder::loaded);
        r.Start();
        ASSERT_TRUE(loaded.wait(10000));
    }
    // Two separate roster changes, as presence and place are set one after the other; the recorder
    // has to join them into one line.
    void Whois(int row, TPresence p, const QByteArray& place)
    {
        roster_.SetPresence(row, p);
        roster_.SetPlace(row, place);
    }
    QList<QByteArray> Lines() const
    {
        QList<QByteArray> lines = Read(path_).split('\n');
        // A final line end leaves an empty last piece, which is dropped. A torn line has no line
        // end and so stays in the list.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QTemporaryDir dir_;
    QString path_;
    TRosterModel roster_;
    qint64 now_ = 1'800'000'000;
};

TEST_F(PresenceRecorderTest, WritesOnlyChangesAndEndsSessionsAtDisconnectAndExit)
{
    auto r = Make();
    Load(*r);
    Whois(0, TPresence::Online, "channel: a");
    QCoreApplication::processEvents(); // the presence and the place: one line
    now_ += 100;
    Whois(0, TPresence::Online, "channel: a"); // a poll that finds the same
    r->Flush();
    roster_.SetPresence(0, TPresence::NewMessage); // a whisper's mark is no presence
    r->Flush();
    Whois(0, TPresence::Online, "channel: a");
    // The place given here does not reach the log: the line expected for an offline user has an
    // empty one.
    Whois(1, TPresence::Offline, "offline");
    r->Flush();
    now_ += 100;
    Whois(0, TPresence::Online, "game: g"); // the place alone changed
    r->Flush();
    now_ += 100;
    // Both users get an "unk" line, bob too although he was only offline. The second ResetAll
    // finds them unknown already and adds nothing.
    roster_.ResetAll(); // disconnected
    r->Flush();
    roster_.ResetAll();
    r->Flush();
    now_ += 100;
    Whois(1, TPresence::Away, "channel: b");
    r->Flush();
    now_ += 100;
    // Not flushed on purpose: Close has to write this change first and then end the open states,
    // all at the same second.
    Whois(0, TPresence::Dnd, "");
    r->Close();
    now_ += 100;
    Whois(1, TPresence::Online, "channel: c"); // after the close: nothing
    r->Flush();
    QCoreApplication::processEvents();

    EXPECT_EQ(Lines(), (QList<QByteArray>{
                           "1800000000 on alice channel:%20a",
                           "1800000100 off bob ",
                           "1800000200 on alice game:%20g",
                           "1800000300 unk alice ",
                           "1800000300 unk bob ",
                           "1800000400 away bob channel:%20b",
                           "1800000500 dnd alice ",
                           "1800000500 unk alice ",
                           "1800000500 unk bob ",
                       }));
    EXPECT_EQ(r->Store().Count(), 9);
}

TEST_F(PresenceRecorderTest, AUserLeavingTheRosterEndsTheSession)
{
    auto r = Make();
    Load(*r);
    Whois(1, TPresence::Online, "x");
    r->Flush();
    now_ += 5;
    // Carol takes over bob's row with its presence and place, so comparing rows alone would see no
    // change. The recorder has to notice the name.
    roster_.Rename(1, "carol"); // one leaves, one comes, in the same state
    r->Flush();
    now_ += 5;
    // Alice never had a presence in this test, so removing her writes no line; only carol's
    // session ends.
    roster_.Remove({0, 1});
    r->Flush();
    EXPECT_EQ(Lines(), (QList<QByteArray>{"1800000000 on bob x", "1800000005 on carol x",
                                          "1800000005 unk bob ", "1800000010 unk carol "}));
}

TEST_F(PresenceRecorderTest, AKilledProgramsSessionsEndAtTheLogsLastMoment)
{
    // Alice's session was left open and the last line is torn. Her end is written at 1799990100,
    // the newest time in the log; taking the present instead would credit her with 9,900 seconds
    // nobody observed. Bob's session had ended, so he gets no second end.
    Write(path_, "1799990000 on alice x\n1799990050 dnd bob \n1799990100 unk bob \n1799990");
    auto r = Make();
    // A change before the log is read waits for it.
    Whois(1, TPresence::Online, "y");
    r->Flush();
    EXPECT_EQ(Lines().size(), 4);
    Load(*r);
    EXPECT_EQ(Lines(), (QList<QByteArray>{"1799990000 on alice x", "1799990050 dnd bob ",
                                          "1799990100 unk bob ", "1799990", "1799990100 unk alice ",
                                          "1800000000 on bob y"}));
    EXPECT_EQ(r->Store().State("alice")->lastSeen, 1799990100);
    EXPECT_EQ(r->Store().State("bob")->loggedOn, 1800000000);
}

TEST_F(PresenceRecorderTest, CompactionKeepsTheRetentionAndReplacesTheFileWhole)
{
    const qint64 day = 86400;
    QByteArray old;
    // Two lines a day for ten days. With a retention of three days the line exactly three days old
    // is still kept, which leaves 3 * 2 = 6.
    for (int d = 10; d >= 1; --d) {
        old += PresenceLine({now_ - d * day, "alice", TPresence::Online, "c"});
        old += PresenceLine({now_ - d * day + 60, "alice", TPresence::Unknown, ""});
    }
    Write(path_, old);
    {
        auto r = Make(3);
        Load(*r);
        EXPECT_EQ(r->Store().Count(), 6) << "three days kept";
        EXPECT_EQ(r->Store().Oldest(), now_ - 3 * day);
        r->Close();
    }
    EXPECT_EQ(LoadPresenceLog(path_).store.Count(), 6);
    EXPECT_EQ(Lines().front(), QByteArray::number(now_ - 3 * day) + " on alice c");
    // Hidden files are listed too, so that a temporary with a leading dot would be found.
    const QStringList files = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList{QStringLiteral("presence.log")}) << "no temporary left";

    // Within the retention nothing is rewritten.
    const QByteArray before = Read(path_);
    auto again = Make(30);
    Load(*again);
    EXPECT_EQ(Read(path_), before);
}

TEST_F(PresenceRecorderTest, GrowingPastTheBoundCompactsWhileChangesWait)
{
    auto r = Make(90, 100);
    Load(*r);
    for (const TPresence p :
         {TPresence::Online, TPresence::Away, TPresence::Online, TPresence::Away}) {
        Whois(1, p, "x");
        r->Flush();
    }
    // Two lines of 20 bytes and two of 22 make 84, still under the bound of 100; the next line
    // brings the file to 104.
    ASSERT_EQ(Read(path_).size(), 84);
    // A hundred days on, past the retention of 90, so the four old lines fall away when the log is
    // compacted.
    now_ += 100 * 86400;
    QSignalSpy loaded(r.get(), &TPresenceRecorder::loaded);
    Whois(1, TPresence::Online, "x"); // past the bound: the log is read again
    r->Flush();
    Whois(0, TPresence::Online, "y"); // waits for that read
    r->Flush();
    // Bob's line is in the file, but alice's is held back: written now, it could be lost when the
    // file is replaced.
    EXPECT_EQ(Lines().size(), 5);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(Lines(), (QList<QByteArray>{"1808640000 on bob x", "1808640000 on alice y"}));
    EXPECT_EQ(r->Store().Count(), 2);
    EXPECT_EQ(r->Store().State("alice")->loggedOn, 1808640000);
}

TEST(PresenceDays, ComesFromTheSettingsWithADefault)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Vorn.ini"));
    EXPECT_EQ(ReadPresenceDays(TIniFile(ini)), 90);
    Write(ini, "[Settings]\r\nPresenceDays=365\r\n");
    EXPECT_EQ(ReadPresenceDays(TIniFile(ini)), 365);
    Write(ini, "[Settings]\r\nPresenceDays=0\r\n");
    // Zero is raised to one day, the shortest retention.
    EXPECT_EQ(ReadPresenceDays(TIniFile(ini)), 1);
}
