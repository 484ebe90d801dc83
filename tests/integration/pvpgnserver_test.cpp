/*
 * Runs a real bnetd per test and talks to it through plain chat users, to pin down the server
 * behaviour and the exact reply lines. Each test builds a server from a list of accounts, starts
 * it, and only then creates users, because a user connects to the address of the started server. A
 * user logs in, sends commands and waits for lines that a predicate picks out. The cases cover
 * whispers, refused logins, two servers side by side, the flood quota and a server that fails to
 * start.
 */
#include "support/PvpgnServer.h"
#include "support/PvpgnUser.h"

#include <gtest/gtest.h>
#include <thread>

using vorn::test::TPvpgnAccount;
using vorn::test::TPvpgnServer;
using vorn::test::TPvpgnUser;

namespace {

// Spelled out: two brace pairs of two strings read as QList's iterator-pair constructor too.
using Accounts = QList<TPvpgnAccount>;

auto Equals(QByteArray expected)
{
    // The lambda owns the bytes, so the predicate stays valid after the argument is gone.
    return [expected = std::move(expected)](const QByteArray& line) { return line == expected; };
}

// For lines whose tail is not pinned down, such as what follows the name in a USER or LEAVE event.
auto StartsWith(QByteArray prefix)
{
    return [prefix = std::move(prefix)](const QByteArray& line) { return line.startsWith(prefix); };
}

// Starts the server or fails the test with the reason: a missing build is a failure, with the
// command that makes it, never a skip.
#define START_OR_FAIL(server)                                                                      \
    do {                                                                                           \
        QString error_;                                                                            \
        ASSERT_TRUE((server).Start(&error_)) << error_.toStdString();                              \
    } while (false)

// ASSERT_TRUE returns from the enclosing function, so this fits only in one that returns void. The
// server's log is added to the message because the refusal alone may not show the cause.
#define LOGIN_OR_FAIL(user, name, password, server)                                                \
    do {                                                                                           \
        QString why_;                                                                              \
        ASSERT_TRUE((user).Login(name, password, &why_))                                           \
            << name << ": " << why_.toStdString() << "\n"                                          \
            << (server).Log().toStdString();                                                       \
    } while (false)

TEST(PvpgnServer, TwoUsersLogInAndWhisperEachOther)
{
    TPvpgnServer server(Accounts{{"alice", "Secret1"}, {"bob", "hunter2"}});
    START_OR_FAIL(server);

    TPvpgnUser alice(server.Address());
    TPvpgnUser bob(server.Address());
    LOGIN_OR_FAIL(alice, "alice", "Secret1", server);
    LOGIN_OR_FAIL(bob, "bob", "hunter2", server);
    EXPECT_TRUE(alice.WaitForLine(Equals("1007 CHANNEL \"Chat\"")));
    EXPECT_TRUE(alice.WaitForLine(StartsWith("1001 USER alice ")));

    alice.Send("/w bob hello from alice");
    // The sender's echo is event 1010 and names the recipient; the recipient's line is event 1004
    // and names the sender.
    EXPECT_TRUE(alice.WaitForLine(Equals("1010 WHISPER bob 0010 \"hello from alice\"")));
    EXPECT_TRUE(bob.WaitForLine(Equals("1004 WHISPER alice 0010 \"hello from alice\"")));

    bob.Send("/w alice and back");
    EXPECT_TRUE(alice.WaitForLine(Equals("1004 WHISPER bob 0010 \"and back\"")));

    bob.Close();
    // The LEAVE event shows that the server has dealt with bob's departure; asking before it could
    // still find him online.
    EXPECT_TRUE(alice.WaitForLine(StartsWith("1003 LEAVE bob ")));
    alice.Send("/whois bob");
    EXPECT_TRUE(alice.WaitForLine(Equals("1018 INFO \"User is offline\"")));
}

TEST(PvpgnServer, RefusedLoginsNameTheReasonAndTheServerAsksAgain)
{
    // The third field is the account's bot access: dave has the right password and is refused for
    // that alone.
    TPvpgnServer server(Accounts{{"carol", "Right", true}, {"dave", "Right", false}});
    START_OR_FAIL(server);

    const struct
    {
        QByteArray name;
        QByteArray password;
        QString refusal;
    } cases[] = {
        {"carol", "Wrong", QStringLiteral("Login failed.")},
        {"nobody", "Right", QStringLiteral("Login failed.")},
        {"dave", "Right", QStringLiteral("Account has no bot access.")},
    };
    // One user serves all the cases, so each attempt after the first also shows that the server
    // asks again after a refusal.
    TPvpgnUser user(server.Address());
    for (const auto& c : cases) {
        QString why;
        EXPECT_FALSE(user.Login(c.name, c.password, &why)) << c.name.toStdString();
        EXPECT_EQ(why, c.refusal) << c.name.toStdString() << "\n" << server.Log().toStdString();
    }
    // The connection stays open at the server's prompt; passwords are lower-cased before they
    // are hashed, by the server and by the fixture alike.
    LOGIN_OR_FAIL(user, "carol", "RIGHT", server);
}

TEST(PvpgnServer, ServersStartedAtOnceGetAddressesOfTheirOwn)
{
    // The setting reaches bnetd.conf: the watch notice names the realm.
    TPvpgnServer first(Accounts{{"erin", "pw"}, {"frank", "pw"}},
                       {{"servername", "\"Test Realm\""}});
    TPvpgnServer second(Accounts{{"erin", "pw"}});
    QString firstError;
    QString secondError;
    bool secondStarted = false;
    std::thread other([&] { secondStarted = second.Start(&secondError); });
    const bool firstStarted = first.Start(&firstError);
    // Joined before any ASSERT: an early return would destroy a joinable thread, which ends the
    // process. The join also makes secondStarted and secondError readable here without a race.
    other.join();
    ASSERT_TRUE(firstStarted) << firstError.toStdString();
    ASSERT_TRUE(secondStarted) << secondError.toStdString();
    ASSERT_NE(first.Address(), second.Address());

    TPvpgnUser erinFirst(first.Address());
    TPvpgnUser erinSecond(second.Address());
    LOGIN_OR_FAIL(erinFirst, "erin", "pw", first);
    LOGIN_OR_FAIL(erinSecond, "erin", "pw", second);

    erinFirst.Send("/watch frank");
    ASSERT_TRUE(
        erinFirst.WaitForLine(Equals("1018 INFO \"User frank added to your watch list.\"")));
    // Frank logs in only after the watch is confirmed, otherwise his entry could come too early to
    // be announced.
    TPvpgnUser frank(first.Address());
    LOGIN_OR_FAIL(frank, "frank", "pw", first);
    EXPECT_TRUE(erinFirst.WaitForLine(
        Equals("1004 WHISPER frank 0010 \"Watched user frank has entered Test Realm.\"")));

    // Frank is online on the first server only, so this error shows that the two servers do not
    // share their users.
    erinSecond.Send("/w frank are you here?");
    EXPECT_TRUE(erinSecond.WaitForLine(Equals("1019 ERROR \"That user is not logged on.\"")));
}

TEST(PvpgnServer, SendKeepsABurstUnderTheFloodQuota)
{
    // No settings are given, so the quota is not switched off as it is for tests that pass "quota"
    // as "no".
    TPvpgnServer server(Accounts{{"gina", "pw"}, {"hank", "pw"}});
    START_OR_FAIL(server);
    TPvpgnUser gina(server.Address());
    TPvpgnUser hank(server.Address());
    LOGIN_OR_FAIL(gina, "gina", "pw", server);
    LOGIN_OR_FAIL(hank, "hank", "pw", server);

    // Seven units at once would be over the server's five in five seconds.
    const QByteArray longer(45, 'x'); // two units
    // The units are 1 + 2 + 1 + 1 + 1 + 1 = 7, sent without a pause here, so any spacing has to
    // come from Send.
    for (const QByteArray& text : {QByteArray("one"), longer, QByteArray("three"),
                                   QByteArray("four"), QByteArray("five"), QByteArray("six")})
        gina.Send("/w hank " + text);
    for (const QByteArray& text : {QByteArray("one"), longer, QByteArray("six")})
        EXPECT_TRUE(hank.WaitForLine(Equals("1004 WHISPER gina 0010 \"" + text + '"')))
            << text.toStdString();
    // The last whisper has come through, so any complaint about the others came before it.
    const QByteArray received = gina.Lines().join('\n');
    EXPECT_FALSE(received.contains("quota")) << received.toStdString();
}

TEST(PvpgnServer, StartFailsWithTheLogWhenBnetdEnds)
{
    // A storage path that bnetd cannot use makes it exit during startup.
    TPvpgnServer server(Accounts{{"ivan", "pw"}}, {{"storage_path", "\"nonsense\""}});
    QString error;
    EXPECT_FALSE(server.Start(&error));
    // The wording sets an early exit of the process apart from other failures to start, and the
    // log's name tells the reader where to look.
    EXPECT_TRUE(error.contains(QStringLiteral("ended before it listened"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("bnetd.log"))) << error.toStdString();
}

} // namespace
