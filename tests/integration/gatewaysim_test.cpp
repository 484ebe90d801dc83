/*
 * Tests a simulated chat gateway at three levels. At the first, sessions get lines and explicit
 * times straight from the test, so pacing, delayed whispers and presence changes are checked
 * without sockets or waiting. At the second, a started simulator serves line clients over loopback
 * TCP, with the flood interval shortened. At the third, the program's main form logs into the
 * simulator and its roster is compared with the simulated users. Sessions of one test share one
 * world, so they see each other's logins, channels, away messages and whispers.
 */
#include "app/Roster.h"
#include "app/ui/MainUnit.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "gateway/Gateway.h"
#include "platform/TcpClient.h"
#include "support/LineClient.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"
#include "tools/gateway-sim/GatewaySim.h"
#include "tools/gateway-sim/SimArguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using namespace vorn::sim;
using vorn::TTcpClient;
using vorn::TTcpOpenResult;
using vorn::test::LineClient;

namespace {

using P = TSimPlace;

// Both lines are compared whole. The second is the one answer for an offline user, for a name that
// nobody has and for a whisper to either, so a test cannot tell these cases apart by the reply.
const QByteArray floodNotice = "You have been disconnected for flooding.";
const QByteArray notLoggedOn = R"~(1019 ERROR "That user is not logged on.")~";

// Each place occurs at least once, and the names carry brackets, dots, @ and mixed case to strain
// matching and parsing. The fields are positional: name, product, place, name of the place, away
// message, do-not-disturb message, and a flag. In the whisper test only users with the flag set
// whisper back, but ToD@Azeroth (do not disturb) and Zer0.Cool (offline) have it and stay silent.
// Changing an entry breaks the literal replies expected further down.
std::vector<TSimUser> testUsers()
{
    return {
        {"grubby@northrend", "w3xp", P::Game, "1v1 EI", {}, {}, true},
        {"Sky.[4K]", "war3", P::PrivateGame, {}, {}, {}, false},
        {"x-Moon-x", "w3xp", P::PasswordGame, "clan war", {}, {}, false},
        {"[vL]Bl4ck-Ice", "sexp", P::Channel, "Clan vL", {}, {}, false},
        {"Nightmare[BN]", "star", P::PrivateChannel, {}, {}, {}, false},
        {"Mr.Anderson", "war3", P::Channel, "Op Matrix", "brb, pizza", {}, true},
        {"ToD@Azeroth", "w2bn", P::Game, "BGH 3v3", {}, "Busy (in a tournament)", true},
        {"Zer0.Cool", "w3xp", P::Offline, {}, {}, {}, true},
    };
}

// The text after marker and one more character up to the first end in the whole line, as
// the program cuts names and places out of whois lines; empty when that is not possible.
QByteArray cut(const QByteArray& line, const QByteArray& marker, const QByteArray& end, int skip)
{
    // Both searches start at the beginning of the line, so an end that also occurs before the
    // marker wins and the result is empty.
    const qsizetype at = line.indexOf(marker);
    const qsizetype stop = line.indexOf(end);
    if (at < 0)
        return {};
    // For a line with "is using Warcraft III in a private game", the marker "is using", the end "
    // in " and a skip of 1 for the blank give "Warcraft III". A missing end leaves stop at -1,
    // which is below any from and so also gives an empty result.
    const qsizetype from = at + marker.size() + skip;
    return stop < from ? QByteArray() : line.mid(from, stop - from);
}

// The sessions are locals of the test bodies and the world is a member, so the world outlives
// them. A session logs its account on in that world and off again when it is destroyed, which is
// why a test must hold on to a session for as long as its user should be online.
class SimSessionTest : public ::testing::Test
{
protected:
    std::unique_ptr<TSimSession> session(int id = 1)
    {
        // The last argument depends on the id alone, 43 for id 1, so a test gives its sessions the
        // same numbers in every run.
        return std::make_unique<TSimSession>(world, config, id, 42u + static_cast<quint32>(id));
    }

    QList<QByteArray> say(TSimSession& s, const QByteArray& line, SimTime at)
    {
        // Taking the lines empties the queue, so the result holds only what has come since the
        // last call, and the first entry after a command is the echo of that command.
        s.ReceiveLine(line, at);
        return s.TakeLines();
    }

    std::unique_ptr<TSimSession> loggedIn(const QByteArray& account = "demo", int id = 1)
    {
        // All login lines carry the time t0. They use up none of the flood burst: the flood test
        // sends a full burst at t0 right after this and is not dropped.
        auto s = session(id);
        say(*s, "c", t0);
        say(*s, account, t0);
        // An anonymous login is complete after the name. A further line would already be chat
        // input, echoed and answered like any other.
        if (account != "anonymous")
            say(*s, "demo", t0);
        // EXPECT and not ASSERT, because the fatal macros return without a value and do not
        // compile in a function that returns one. A failed login is therefore reported, but the
        // caller still gets the session.
        EXPECT_TRUE(s->LoggedIn());
        return s;
    }

    // Members are initialised in order of declaration and the world takes t0 as its start, so t0
    // has to stay above it.
    const SimTime t0 = SimTime{} + 1h;
    TSimConfig config;
    TSimWorld world{testUsers(), 0ms, 1, t0};
};

// One login dialogue, whose lines are all sent at the same instant. The lines must carry the
// dialogue to its end, since the test accepts only two outcomes: logged in, or closing.
struct LoginCase
{
    // Becomes the suffix of the generated test's name, so it has to be unique among the cases and
    // made of letters, digits and underscores only.
    const char* name;
    QList<QByteArray> lines;
    QByteArray expected; // a line that must come, empty for none
    bool loggedIn;
};

class Login : public SimSessionTest, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(Login, AnswersAsTheGatewayDoes)
{
    const LoginCase& c = GetParam();
    auto s = session();
    QList<QByteArray> out;
    for (const QByteArray& line : c.lines)
        out += say(*s, line, t0);
    EXPECT_EQ(s->LoggedIn(), c.loggedIn);
    // There is no state in between: after its last line a session that is not logged in must
    // already be closing.
    EXPECT_EQ(s->Closing(), !c.loggedIn);
    // Without the right greeting the gateway says nothing at all, not even an error, so here any
    // line is a failure.
    if (c.expected.isEmpty()) {
        EXPECT_TRUE(out.isEmpty()) << out.join('|').constData();
    } else {
        EXPECT_TRUE(out.contains(c.expected)) << out.join('|').constData();
        if (!c.loggedIn) { // the failure is the last word
            EXPECT_EQ(out.last(), c.expected);
        }
    }
    // Nothing goes out before the login has begun with "c", or once the login has failed.
    EXPECT_TRUE(say(*s, "/whois grubby@northrend", t0).isEmpty() || c.loggedIn);
}

// The cases pin down that account names match in any letter case and are answered in the
// configured spelling (DeMo becomes demo), while passwords must match exactly (Demo fails). A
// wrong password and an unknown account end in the same line, and the greeting must be a small c.
INSTANTIATE_TEST_SUITE_P(
    Lines, Login,
    ::testing::Values(
        LoginCase{"Anonymous", {"c", "anonymous"}, "2010 NAME Anonymous", true},
        LoginCase{"Account", {"c", "demo", "demo"}, "2010 NAME demo", true},
        LoginCase{"AccountNameInOtherCase", {"c", "DeMo", "demo"}, "2010 NAME demo", true},
        LoginCase{"WrongPassword", {"c", "demo", "Demo"}, "Login incorrect", false},
        LoginCase{"EmptyPassword", {"c", "demo", ""}, "Login incorrect", false},
        LoginCase{"UnknownAccount", {"c", "nobody", "demo"}, "Login incorrect", false},
        LoginCase{"UpperCaseHello", {"C", "anonymous"}, "", false},
        LoginCase{"NoHello", {"anonymous"}, "", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SimSessionTest, LoginFromRawBytesAndRefusal)
{
    auto s = session();
    // The first chunk ends in the middle of a word and the second brings the rest plus a whole
    // command. The session has to keep the unfinished "anon" until its line end arrives, and strip
    // the CR LF from each line.
    s->Receive("c\r\nanon", t0);
    s->Receive("ymous\r\n/whois Zer0.Cool\r\n", t0);
    const QList<QByteArray> out = s->TakeLines();
    ASSERT_TRUE(out.contains("2010 NAME Anonymous"));
    EXPECT_EQ(out.last(), notLoggedOn);

    // Sessions made from here on see the changed config. With anonymous logins off, "anonymous" is
    // just a name without an account, so the dialogue runs on to a password and fails like any
    // other.
    config.anonymous = false;
    auto noAnonymous = session(2);
    for (const QByteArray& line : QList<QByteArray>{"c", "anonymous", "demo"})
        noAnonymous->ReceiveLine(line, t0);
    EXPECT_EQ(noAnonymous->TakeLines().last(), QByteArrayLiteral("Login incorrect"));

    // A refusing gateway answers the greeting itself with a single line and closes, before any
    // name has been given.
    config.refuse = true;
    auto refused = session(3);
    const QList<QByteArray> refusal = say(*refused, "c", t0);
    ASSERT_EQ(refusal.size(), 1);
    EXPECT_TRUE(refusal[0].contains("] refused"));
    EXPECT_TRUE(refused->Closing());
}

TEST_F(SimSessionTest, TwoLoginsOfOneAccountGetDistinctNames)
{
    // Not used again, but it must stay alive: it keeps the name demo taken, and only then does the
    // second login get the suffix #2.
    auto first = loggedIn("demo", 1);
    auto second = session(2);
    QList<QByteArray> out;
    for (const QByteArray& line : QList<QByteArray>{"c", "demo", "demo"})
        out += say(*second, line, t0);
    EXPECT_TRUE(out.contains("2010 NAME demo#2"));
}

TEST_F(SimSessionTest, EchoesEveryLineExactlyBeforeItsReplies)
{
    // A burst of 0 switches the flood rule off. Otherwise the lines below, all sent at t0, could
    // end the session before the last check.
    config.floodBurst = 0;
    auto s = loggedIn();
    // The length is given because the text holds a zero byte. Built from the bare literal, the
    // array would end there and the bytes after it would go untested.
    const QByteArray odd("/frobnicate \x00\xff\x81 x ", 17);
    for (const QByteArray& line : {QByteArray("/whois Zer0.Cool"), QByteArray("/WHOIS  spaced"),
                                   odd, QByteArray("just talking"), QByteArray()}) {
        // Even an empty line is echoed, as an empty first entry. The echo is byte for byte,
        // including the double blank, the zero byte and the bytes that are not ASCII.
        const QList<QByteArray> out = say(*s, line, t0);
        ASSERT_FALSE(out.isEmpty());
        EXPECT_EQ(out.first(), line);
    }
    EXPECT_EQ(
        say(*s, odd, t0).last(),
        QByteArrayLiteral(
            R"~(1019 ERROR "That is not a valid command. Type /help or /? for more info.")~"));
}

struct WhoisCase
{
    QByteArray name;
    QList<QByteArray> replies;
};

TEST_F(SimSessionTest, WhoisGivesEveryLineFormOfTheInterpreter)
{
    // The replies are those after the echo. The name is found in any letter case and comes back in
    // the world's spelling (sky.[4k] gives Sky.[4K]). An away or do-not-disturb line follows the
    // place line and never replaces it, and the empty name gives an error of its own.
    const WhoisCase cases[] = {
        {"grubby@northrend",
         {R"~(1018 INFO "grubby@northrend is using Warcraft III The Frozen Throne in game 1v1 EI.")~"}},
        {"sky.[4k]", {R"~(1018 INFO "Sky.[4K] is using Warcraft III in a private game.")~"}},
        {"x-Moon-x",
         {R"~(1018 INFO "x-Moon-x is using Warcraft III The Frozen Throne in the password protected game clan war.")~"}},
        {"[vL]Bl4ck-Ice",
         {R"~(1018 INFO "[vL]Bl4ck-Ice is using Starcraft Broodwar in the channel Clan vL.")~"}},
        {"Nightmare[BN]",
         {R"~(1018 INFO "Nightmare[BN] is using Starcraft in a private channel.")~"}},
        {"Mr.Anderson",
         {R"~(1018 INFO "Mr.Anderson is using Warcraft III in the channel Op Matrix.")~",
          R"~(1018 INFO "Mr.Anderson is away (brb, pizza)")~"}},
        {"ToD@Azeroth",
         {R"~(1018 INFO "ToD@Azeroth is using Warcraft II BNE in game BGH 3v3.")~",
          R"~(1018 INFO "ToD@Azeroth is refusing messages (Busy (in a tournament))")~"}},
        {"Zer0.Cool", {notLoggedOn}},
        {"never-heard-of", {notLoggedOn}},
        {"", {R"~(1019 ERROR "What user do you want information about?")~"}},
    };
    auto s = loggedIn();
    int n = 0;
    for (const WhoisCase& c : cases) {
        const QByteArray command = "/whois " + c.name;
        // Each case is sent three seconds after the one before, which stays within the flood rule.
        // The times run from t0 + 3 s for the first case to t0 + 30 s for the tenth.
        const QList<QByteArray> out = say(*s, command, t0 + 3s * ++n);
        ASSERT_FALSE(out.isEmpty());
        EXPECT_EQ(out.first(), command);
        EXPECT_EQ(out.mid(1), c.replies) << c.name.constData();
    }
}

TEST_F(SimSessionTest, WhoisShowsOtherAccountsAndTheirAwayMessage)
{
    auto demo = loggedIn("demo", 1);
    auto watcher = loggedIn("anonymous", 2);
    // Both sessions act at t0 without disturbing each other, because the flood rule counts each
    // session by itself.
    say(*demo, "/join The Void", t0);
    EXPECT_EQ(say(*watcher, "/whois DEMO", t0).mid(1),
              QList<QByteArray>{R"~(1018 INFO "demo is using Chat in the channel The Void.")~"});
    say(*demo, "/away gone fishing", t0 + 3s);
    EXPECT_EQ(say(*watcher, "/whois demo", t0 + 3s).last(),
              QByteArrayLiteral(R"~(1018 INFO "demo is away (gone fishing)")~"));
    // Destroying the session stands for a lost connection. The account must leave the shared world
    // with it, or whois would go on reporting a user who is gone.
    demo.reset();
    EXPECT_EQ(say(*watcher, "/whois demo", t0 + 6s).last(), notLoggedOn);
}

TEST(SimWorld, PresenceChangesKeepEveryLineReadable)
{
    const SimTime start{};
    TSimWorld world(TSimWorld::DemoUsers(), 1s, 7, start);
    TSimWorld twin(TSimWorld::DemoUsers(), 1s, 7, start);
    // One millisecond short of the interval nothing may change yet. From then on each step of one
    // second is exactly one interval and must bring exactly one change.
    EXPECT_TRUE(world.Advance(start + 999ms).isEmpty());

    std::set<std::pair<int, int>> seen; // place, and 0 / 1 away / 2 dnd
    for (int step = 1; step <= 400; ++step) {
        const auto changes = world.Advance(start + 1s * step);
        ASSERT_EQ(changes.size(), 1);
        ASSERT_EQ(twin.Advance(start + 1s * step), changes) << "the same seed, the same changes";
        for (const TSimUser& user : world.Users()) {
            // Entered for every user at every step and not just for the one who changed, so states
            // from the start of the world count too. A user with both messages would count as
            // away.
            seen.insert({static_cast<int>(user.place),
                         user.awayMessage.isEmpty() ? (user.dndMessage.isEmpty() ? 0 : 2) : 1});
            const QList<QByteArray> lines = WhoisReply(user);
            if (user.place == P::Offline) {
                ASSERT_EQ(lines, QList<QByteArray>{notLoggedOn});
                continue;
            }
            // The program's interpreter takes the first of its patterns that a line contains;
            // for the place line that must be the pattern of the user's place, and the place
            // and the program must come out whole when cut as it cuts them.
            const QByteArray& first = lines.first();
            // The order matters, because the first pattern found decides. A channel whose name
            // contained "is away" would be taken for an away line, and the comparison with the
            // user's place below would catch it.
            const QList<QByteArray> patterns{"is away",
                                             "is refusing messages",
                                             "in game",
                                             "in a private game",
                                             "in the password protected game",
                                             "in the channel",
                                             "in a private channel"};
            const auto firstPattern =
                std::find_if(patterns.begin(), patterns.end(),
                             [&](const QByteArray& p) { return first.contains(p); });
            const std::map<P, QByteArray> patternOf{
                {P::Game, "in game"},
                {P::PrivateGame, "in a private game"},
                {P::PasswordGame, "in the password protected game"},
                {P::Channel, "in the channel"},
                {P::PrivateChannel, "in a private channel"}};
            ASSERT_NE(firstPattern, patterns.end()) << first.data();
            ASSERT_EQ(*firstPattern, patternOf.at(user.place)) << first.data();
            // The program name ends at the first " in " of the whole line, so neither a user name
            // nor a program name may contain that text.
            ASSERT_EQ(cut(first, "is using", " in ", 1), ProgramOf(user.product)) << first.data();
            // The two private places have no name, so there is nothing to cut out after the
            // pattern.
            if (!user.where.isEmpty()) {
                ASSERT_EQ(cut(first, *firstPattern, ".\"", 1), user.where) << first.data();
            }
            const bool away = !user.awayMessage.isEmpty();
            const QByteArray message = away ? user.awayMessage : user.dndMessage;
            if (!message.isEmpty()) {
                ASSERT_EQ(lines.size(), 2);
                // The marker already includes the opening bracket, hence a skip of 0. The end is a
                // bracket followed by a quote, so a message with brackets of its own survives:
                // from (Busy (in a tournament))" the cut gives Busy (in a tournament).
                ASSERT_EQ(
                    cut(lines.last(), away ? "is away (" : "is refusing messages (", ")\"", 0),
                    message);
            }
        }
    }
    // Every place turns up, online ones also away and in do-not-disturb mode.
    for (const P place : {P::Channel, P::PrivateChannel, P::Game, P::PrivateGame, P::PasswordGame})
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_TRUE(seen.count({static_cast<int>(place), mode})) << int(place) << ' ' << mode;
    EXPECT_TRUE(seen.count({static_cast<int>(P::Offline), 0}));
}

TEST_F(SimSessionTest, AwayAndDndSwitchWithTheFourNotices)
{
    auto s = loggedIn();
    // The two modes are interleaved to show that they are independent: away is switched off while
    // do not disturb is still on. Without a message the same command switches a mode on and off in
    // turn.
    const std::pair<QByteArray, QByteArray> steps[] = {
        {"/away", R"~(1018 INFO "You are now marked as being away.")~"},
        {"/dnd", R"~(1018 INFO "Do Not Disturb mode engaged.")~"},
        {"/away", R"~(1018 INFO "You are no longer marked as away.")~"},
        {"/dnd", R"~(1018 INFO "Do Not Disturb mode cancelled.")~"},
    };
    int n = 0;
    for (const auto& [command, notice] : steps)
        EXPECT_EQ(say(*s, command, t0 + 3s * ++n), (QList<QByteArray>{command, notice}));
}

// The replies leave out the echo. Where whispersBack is set, the first reply must be the 1010
// confirmation, because the test reads the partner's name out of it.
struct WhisperCase
{
    QByteArray command;
    QList<QByteArray> replies;
    bool whispersBack;
};

TEST_F(SimSessionTest, WhisperIsConfirmedAndSomeUsersWhisperBack)
{
    // An away user still gets the whisper, so the confirmation comes first and the away notice
    // after it. With do not disturb there is only the notice and no confirmation. Quotes in the
    // text go out as they are, without escaping.
    const WhisperCase cases[] = {
        {"/w grubby@northrend gl hf", {R"~(1010 WHISPER grubby@northrend 0000 "gl hf")~"}, true},
        {"/w SKY.[4K] \"quoted\" text", {R"~(1010 WHISPER Sky.[4K] 0000 ""quoted" text")~"}, false},
        {"/w Mr.Anderson hello",
         {R"~(1010 WHISPER Mr.Anderson 0000 "hello")~",
          R"~(1018 INFO "Mr.Anderson is away (brb, pizza)")~"},
         true},
        {"/w ToD@Azeroth hello",
         {R"~(1018 INFO "ToD@Azeroth is refusing messages (Busy (in a tournament))")~"},
         false},
        {"/w Zer0.Cool hello", {notLoggedOn}, false},
        {"/w nobody hello", {notLoggedOn}, false},
        {"/w grubby@northrend", {R"~(1019 ERROR "What do you want to say?")~"}, false},
    };
    int n = 0;
    for (const WhisperCase& c : cases) {
        // A new session for each case, so a whisper still pending from an earlier case cannot show
        // up in NextDue. The previous one is gone by then, which leaves the name demo free again.
        auto s = loggedIn("demo", ++n);
        const SimTime sent = t0 + 1min * n;
        const QList<QByteArray> out = say(*s, c.command, sent);
        ASSERT_FALSE(out.isEmpty());
        EXPECT_EQ(out.first(), c.command);
        EXPECT_EQ(out.mid(1), c.replies) << c.command.constData();

        // Fatal on purpose: the checks below dereference the due time, which exists only when an
        // answer is pending.
        ASSERT_EQ(s->NextDue().has_value(), c.whispersBack) << c.command.constData();
        if (!c.whispersBack)
            continue;
        EXPECT_GE(*s->NextDue(), sent + config.replyDelayMin);
        EXPECT_LE(*s->NextDue(), sent + config.replyDelayMax);
        // The delay is drawn from a range, so only its edges are certain: nothing a millisecond
        // before the minimum, and the answer at the latest at the maximum.
        s->Tick(sent + config.replyDelayMin - 1ms);
        EXPECT_TRUE(s->TakeLines().isEmpty());
        s->Tick(sent + config.replyDelayMax);
        const QList<QByteArray> back = s->TakeLines();
        ASSERT_EQ(back.size(), 1);
        // The prefix "1010 WHISPER " is 13 characters long, and the name runs from there to the
        // next blank. For Mr.Anderson that blank is at 24, which gives 24 - 13 = 11 characters.
        const QByteArray name = c.replies.first().mid(13, c.replies.first().indexOf(' ', 13) - 13);
        EXPECT_TRUE(back[0].startsWith("1004 WHISPER " + name + " 0000 \"")) << back[0].data();
        EXPECT_TRUE(back[0].endsWith('"'));
        EXPECT_FALSE(s->NextDue().has_value());
    }
}

TEST_F(SimSessionTest, WhisperReachesAnotherAccount)
{
    auto demo = loggedIn("demo", 1);
    auto other = loggedIn("anonymous", 2);
    EXPECT_EQ(say(*demo, "/w anonymous psst", t0).last(),
              QByteArrayLiteral(R"~(1010 WHISPER Anonymous 0000 "psst")~"));
    // The whisper is in the other session's queue at once, without a Tick, and as 1004, whereas
    // the sender got 1010. The comparison is with the whole queue, so nothing else may have
    // arrived.
    EXPECT_EQ(other->TakeLines(), QList<QByteArray>{R"~(1004 WHISPER demo 0000 "psst")~"});
}

TEST_F(SimSessionTest, FloodRuleDropsAFastClientOnly)
{
    // Vorn's pace, at least three seconds a line, for longer than any burst.
    auto paced = loggedIn("demo", 1);
    for (int i = 0; i < 60; ++i)
        say(*paced, "/whois grubby@northrend", t0 + 3s * i);
    EXPECT_FALSE(paced->Closing());

    // The login lines and a burst pass; the next line at once floods: echoed, then dropped.
    auto fast = loggedIn("demo", 2);
    // Lines count against the burst whatever they ask, even for a user who does not exist.
    for (int i = 0; i < config.floodBurst; ++i)
        say(*fast, "/whois x", t0);
    ASSERT_FALSE(fast->Closing());
    EXPECT_EQ(say(*fast, "/whois y", t0), (QList<QByteArray>{"/whois y", floodNotice}));
    EXPECT_TRUE(fast->Closing());
    // A flooded session is finished for good: an hour of silence does not bring it back, and the
    // line is not even echoed.
    EXPECT_TRUE(say(*fast, "/whois z", t0 + 1h).isEmpty());

    // After a burst, one line per interval on average.
    auto steady = loggedIn("demo", 3);
    for (int i = 0; i < config.floodBurst; ++i)
        say(*steady, "/whois x", t0);
    // With the burst spent, a full interval earns exactly one more line. The next comes only a
    // second later, before another interval has passed, and floods.
    say(*steady, "/whois x", t0 + config.floodInterval);
    EXPECT_FALSE(steady->Closing());
    EXPECT_EQ(say(*steady, "/whois x", t0 + config.floodInterval + 1s).last(), floodNotice);

    config.floodBurst = 0;
    auto unlimited = loggedIn("demo", 4);
    for (int i = 0; i < 500; ++i)
        say(*unlimited, "/whois x", t0);
    EXPECT_FALSE(unlimited->Closing());
}

TEST_F(SimSessionTest, StatsBeginWithTheGatewaysHeadings)
{
    auto s = loggedIn();
    // Entry 0 is the echo, 1 the heading with the user's name, 2 the Warcraft III heading, and
    // from 3 on come the figures. The size check guards these indexes and makes sure there is at
    // least one figure line. The figures must not contain the headings' words.
    const QList<QByteArray> war3 = say(*s, "/stats grubby@northrend w3xp", t0);
    ASSERT_GE(war3.size(), 4);
    EXPECT_EQ(war3[1], QByteArrayLiteral(R"~(1018 INFO "grubby@northrend's record:")~"));
    EXPECT_TRUE(war3[2].contains("III:"));
    for (const QByteArray& line : war3.mid(3)) {
        EXPECT_TRUE(line.startsWith("1018 INFO \"") && line.endsWith('"')) << line.data();
        EXPECT_FALSE(line.contains("record:") || line.contains("III:")) << line.data();
    }
    // The same question must give the same figures again, so they may not be drawn anew for each
    // request.
    EXPECT_EQ(say(*s, "/stats grubby@northrend w3xp", t0 + 3s), war3);

    // An offline user has a record too. Here the five lines are the echo, the heading and three
    // lines of figures.
    const QList<QByteArray> w2bn = say(*s, "/stats Zer0.Cool w2bn", t0 + 6s);
    ASSERT_EQ(w2bn.size(), 5);
    EXPECT_EQ(w2bn[1], QByteArrayLiteral(R"~(1018 INFO "Zer0.Cool's record:")~"));
    EXPECT_TRUE(w2bn[2].startsWith("1018 INFO \"Normal games: "));
    EXPECT_EQ(say(*s, "/stats Zer0.Cool d2dv", t0 + 9s).last(),
              QByteArrayLiteral(R"~(1019 ERROR "Unknown product.")~"));
}

TEST_F(SimSessionTest, JoinListsTheChannelsUsers)
{
    auto s = loggedIn();
    // The channel is found in any letter case, so "clan vl" lists the user of "Clan vL", but the
    // channel line repeats the spelling that was typed. The own name comes first, and products are
    // shown in capitals.
    EXPECT_EQ(
        say(*s, "/join clan vl", t0),
        (QList<QByteArray>{"/join clan vl", "1007 CHANNEL \"clan vl\"",
                           "1001 USER demo 0000 [CHAT]", "1001 USER [vL]Bl4ck-Ice 0000 [SEXP]"}));
    EXPECT_EQ(say(*s, "/join The Void", t0 + 3s),
              (QList<QByteArray>{"/join The Void", "1007 CHANNEL \"The Void\"",
                                 "1001 USER demo 0000 [CHAT]"}));
}

TEST(SimArguments, UsersFileAndTheDemoRoster)
{
    // In a plain list, lines beginning with # or ; and empty lines are skipped, and blanks around
    // a name are removed.
    EXPECT_EQ(ReadUserNames("# watched\nalpha\r\n\n  beta.x \n;gamma\n"),
              (QList<QByteArray>{"alpha", "beta.x"}));
    // With sections, only [users] counts. The names come in the order of their numbers and not of
    // their lines, and COUNT=3 limits them to 0 to 2, so 3=d is left out.
    EXPECT_EQ(ReadUserNames(
                  "[Settings]\r\n0=no\r\n[users]\r\nCOUNT=3\r\n1=b[1]\r\n0=a@x\r\n2=c\r\n3=d\r\n"),
              (QList<QByteArray>{"a@x", "b[1]", "c"}));

    // The demo's Vorn.ini watches exactly the simulator's own users.
    QFile ini(QFileInfo(QStringLiteral(__FILE__))
                  .dir()
                  .filePath(QStringLiteral("../../tools/gateway-sim/demo/Vorn.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The path was built from __FILE__, so this reads the file in the source tree, which must be
    // present where the test runs.
    const QList<QByteArray> roster = ReadUserNames(ini.readAll());
    QList<QByteArray> simulated;
    for (const TSimUser& user : TSimWorld::DemoUsers())
        simulated.append(user.name);
    // Compares the order as well as the names: a user added to one side has to be added at the
    // same position on the other.
    EXPECT_EQ(roster, simulated);

    TSimArguments parsed;
    QByteArray error;
    // An account is split at its first colon only, so a:b:c is account a with password b:c. Port 0
    // is allowed and leaves the choice to the system, while 65536 below is one more than a port
    // can hold.
    ASSERT_TRUE(ParseSimArguments({"--port", "0", "--account", "a:b:c", "--flood-burst", "2"},
                                  parsed, error));
    EXPECT_EQ(parsed.options.port, 0);
    ASSERT_EQ(parsed.options.session.accounts.size(), 1);
    EXPECT_EQ(parsed.options.session.accounts[0].password, QByteArrayLiteral("b:c"));
    EXPECT_FALSE(ParseSimArguments({"--port", "65536"}, parsed, error));
    ASSERT_TRUE(ParseSimArguments({"--address", "127.0.0.7"}, parsed, error));
    EXPECT_EQ(parsed.options.address, QByteArrayLiteral("127.0.0.7"));
    // This address would mean every network interface of the machine, and the simulator does not
    // accept it.
    EXPECT_FALSE(ParseSimArguments({"--address", "0.0.0.0"}, parsed, error));
    EXPECT_FALSE(ParseSimArguments({"--bogus"}, parsed, error));
}

// The simulator itself over the loopback, with a client like the program's.
class GatewaySimOverTcp : public ::testing::Test
{
protected:
    static constexpr std::chrono::milliseconds kFloodInterval{50};

    void SetUp() override
    {
        TGatewaySimOptions options;
        // The system picks a free port, so test runs do not collide. The clients ask the simulator
        // for it after Start.
        options.port = 0;
        options.users = testUsers();
        options.changeInterval = 0ms;
        options.session.replyDelayMin = options.session.replyDelayMax = 10ms;
        // The flood rule as the gateway has it (one line per interval), at a sixtieth of its pace.
        options.session.floodInterval = kFloodInterval;
        sim = std::make_unique<TGatewaySim>(options);
        QByteArray error;
        ASSERT_TRUE(sim->Start(&error)) << error.constData();
    }

    void open(TTcpClient& client)
    {
        // A fatal failure in a helper leaves only the helper. The test goes on and then fails at
        // its first send or read.
        ASSERT_EQ(client.Open("127.0.0.1", sim->Port(), 5s), TTcpOpenResult::Connected);
    }

    // Lines up to and including the first that begins with prefix, or to the end of stream.
    static QList<QByteArray> readUntil(LineClient& client, const QByteArray& prefix)
    {
        QList<QByteArray> lines;
        // The limit ends the loop should the expected line never come. The last line returned is
        // therefore not always a match, and callers compare it themselves.
        for (int i = 0; i < 100; ++i) {
            const auto line = client.ReadLine();
            if (line.endOfStream)
                break;
            lines.append(line.text);
            if (line.text.startsWith(prefix))
                break;
        }
        return lines;
    }

    std::unique_ptr<TGatewaySim> sim;
};

TEST_F(GatewaySimOverTcp, LoginWhoisWhisperAndFlood)
{
    LineClient client;
    open(client);
    ASSERT_TRUE(client.Send("c\r\ndemo\r\ndemo\r\n"));
    EXPECT_EQ(readUntil(client, "2010 NAME").last(), QByteArrayLiteral("2010 NAME demo"));

    ASSERT_TRUE(client.SendLine("/whois grubby@northrend"));
    // Reads up to the echo, so that the next line read is the reply itself.
    readUntil(client, "/whois grubby@northrend");
    EXPECT_EQ(
        client.ReadLine().text,
        QByteArrayLiteral(
            R"~(1018 INFO "grubby@northrend is using Warcraft III The Frozen Throne in game 1v1 EI.")~"));
    std::this_thread::sleep_for(kFloodInterval + 10ms); // the next line keeps to the pace
    ASSERT_TRUE(client.SendLine("/w grubby@northrend hi"));
    EXPECT_TRUE(
        readUntil(client, "1004 WHISPER").last().startsWith("1004 WHISPER grubby@northrend "));

    // Sent without a pause to exceed the burst of the default options. If that default were raised
    // to ten or more, these lines could all pass and no notice would come.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(client.SendLine("/whois Zer0.Cool"));
    EXPECT_EQ(readUntil(client, floodNotice).last(), floodNotice);
    EXPECT_TRUE(client.ReadLine().endOfStream);
}

TEST_F(GatewaySimOverTcp, FailedLoginEndsTheConnectionWhileOthersGoOn)
{
    LineClient good;
    LineClient bad;
    open(good);
    open(bad);
    ASSERT_TRUE(good.Send("c\r\nanonymous\r\n"));
    ASSERT_TRUE(bad.Send("c\r\ndemo\r\nwrong\r\n"));
    EXPECT_EQ(readUntil(bad, "Login incorrect").last(), QByteArrayLiteral("Login incorrect"));
    // The failure line must still reach the client before the simulator closes, so the end of
    // stream comes after it and not in its place.
    EXPECT_TRUE(bad.ReadLine().endOfStream);

    EXPECT_EQ(readUntil(good, "2010 NAME").last(), QByteArrayLiteral("2010 NAME Anonymous"));
    // Sent only after the other connection has ended, which shows that the simulator goes on
    // serving.
    ASSERT_TRUE(good.SendLine("/whois nobody"));
    EXPECT_EQ(readUntil(good, "1019").last(), notLoggedOn);
}

// The program's main window logged into the simulator with an account, at a fiftieth of real
// time: the sender's pacing and the simulator's flood rule are shrunk alike, so a pass that
// leaves faster than the program may send is dropped for flooding.
class VornOverGatewaySim : public ::testing::Test
{
protected:
    static constexpr double kScale = 0.02;

    void SetUp() override
    {
        vorn::TTimings t; // the poll interval stays at 100 s: one pass
        t.pacingScale = kScale;
        t.responseTimeoutMs = 5000;
        // The timings are global, so they are set before the program is made.
        vorn::SetTimings(t);
        TGatewaySimOptions options;
        options.port = 0;
        options.users = testUsers();
        options.changeInterval = 0ms;
        // 3000 ms times 0.02 is 60 ms, the gateway's interval at the scale the sender uses. The
        // two must change together, or the sender runs ahead of the rule.
        options.session.floodInterval = std::chrono::milliseconds(int(3000 * kScale));
        // The simulator stamps a line when its thread reads it, not when it arrived: on a loaded
        // machine a stall of that thread folds two paced lines into one read, and at this scale
        // a stall of one interval is 60 ms. One line of slack keeps that from reading as a flood;
        // a client that does not pace at all is still dropped at its third line.
        options.session.floodBurst = 2;
        sim = std::make_unique<TGatewaySim>(options);
        QByteArray error;
        ASSERT_TRUE(sim->Start(&error)) << error.constData();
        vorn::TSettings s;
        s.Gateway = "127.0.0.1";
        s.Anonymous = false;
        s.User = "demo";
        s.Password = "demo";
        vorn::CurrentSettings().Assign(s);
        // The settings name only the address. The port the system chose goes in here, so the
        // simulator has to be running already.
        program = vorn::test::MakeTestProgram(dir.path(), &tray, sim->Port());
        form = &program->MainForm();
        ASSERT_TRUE(program->Create());
        // Connected before any test starts the gateway, so the record includes the login lines.
        QObject::connect(&program->Events(), &vorn::TGatewayEvents::lineReceived, form,
                         [this](const QByteArray& line) { received.append(line); });
    }
    // The guards come first among the members: they are built before SetUp changes the global
    // timings and settings, and destroyed after the program and the simulator.
    const vorn::test::TTimingsGuard timingsGuard;
    const vorn::test::TSettingsGuard settingsGuard;

    // The program gets this path and a pointer to the tray. Both are declared above it and so are
    // destroyed after it, as is the simulator it is connected to.
    QTemporaryDir dir;
    vorn::test::RecordingTray tray;
    vorn::test::MessageRecorder messages;
    std::unique_ptr<TGatewaySim> sim;
    std::unique_ptr<vorn::TProgram> program;
    vorn::TMainForm* form = nullptr;
    QList<QByteArray> received;
};

// The roster entry that the gateway's whois lines about the user make.
vorn::TRosterEntry EntryFor(const TSimUser& user)
{
    vorn::TRosterEntry e;
    // The gateway says no more than that the user is not logged on, so program and messages stay
    // empty.
    if (user.place == P::Offline) {
        e.presence = vorn::TPresence::Offline;
        e.place = "offline";
        return e;
    }
    const std::map<P, QByteArray> places{{P::Channel, "channel: " + user.where},
                                         {P::PrivateChannel, "private channel"},
                                         {P::Game, "game: " + user.where},
                                         {P::PrivateGame, "private game"},
                                         {P::PasswordGame, "password game: " + user.where}};
    e.presence = !user.awayMessage.isEmpty()  ? vorn::TPresence::Away
                 : !user.dndMessage.isEmpty() ? vorn::TPresence::Dnd
                                              : vorn::TPresence::Online;
    // at() throws for a place that is not in the map. Offline has already returned above, and a
    // new place needs an entry here.
    e.place = places.at(user.place);
    e.program = ProgramOf(user.product);
    e.awayMessage = user.awayMessage;
    e.dndMessage = user.dndMessage;
    return e;
}

TEST_F(VornOverGatewaySim, TheLoginsPollPassGivesEveryWatchedUserThePresenceOfTheWorld)
{
    // Every user of the world, one spelled in other letter case, and one the world does not know.
    std::vector<std::pair<QByteArray, vorn::TRosterEntry>> watched;
    // The entry is built from the world's user although the watched name is spelled differently,
    // so the test fails if replies are matched to the roster with regard to letter case.
    for (const TSimUser& user : testUsers())
        watched.emplace_back(user.name == "Sky.[4K]" ? QByteArray("sky.[4k]") : user.name,
                             EntryFor(user));
    TSimUser unknown; // offline, as far as the gateway tells
    unknown.name = "nobody-here";
    watched.emplace_back(unknown.name, EntryFor(unknown));
    // The names must be loaded before the gateway starts, because the test waits for a single pass
    // and the next is 100 s away.
    for (const auto& [name, entry] : watched)
        form->LoadEntry(name);
    vorn::TRosterModel& roster = form->Roster();
    form->Gateway().Start();

    // The pass is over once its control marker has left and the last reply has come in.
    ASSERT_TRUE(vorn::test::SpinUntil([&] {
        if (!form->Gateway().PollTimerActive())
            return false;
        // A row still Unknown has had no reply yet. Offline is an answer, so users who are not
        // logged on do not hold up the wait.
        for (int i = 0; i < roster.Count(); ++i)
            if (roster.At(i).presence == vorn::TPresence::Unknown)
                return false;
        return true;
    })) << received.join('\n').constData();
    for (const auto& [name, expected] : watched) {
        const int row = roster.FindEntry(name);
        ASSERT_GE(row, 0) << name.constData();
        const vorn::TRosterEntry& e = roster.At(row);
        EXPECT_EQ(e.presence, expected.presence) << name.constData();
        EXPECT_EQ(e.place, expected.place) << name.constData();
        EXPECT_EQ(e.program, expected.program) << name.constData();
        EXPECT_EQ(e.awayMessage, expected.awayMessage) << name.constData();
        EXPECT_EQ(e.dndMessage, expected.dndMessage) << name.constData();
    }
    // A dropped connection followed by a new login could still fill the roster correctly, but it
    // would leave a second name line here.
    EXPECT_EQ(received.count("2010 NAME demo"), 1) << "one login\n"
                                                   << received.join("\n").constData();
    EXPECT_FALSE(received.contains(floodNotice));
    // The simulator echoes what it receives, so this line proves that the program sent its join
    // command.
    EXPECT_TRUE(received.contains("/join The Void"));
    EXPECT_EQ(form->Login().Get(), vorn::LoginState::Online);
    EXPECT_TRUE(messages.messages.isEmpty());
}

} // namespace

// Simulators on different loopback addresses share a port, as the program's fixed 6112 needs.
TEST(GatewaySimAddress, ServesOnlyTheAddressItWasGiven)
{
    // Needs a host that answers on the whole loopback block and not just on its first address.
    TGatewaySimOptions options;
    options.port = 0;
    options.address = "127.0.0.9";
    options.changeInterval = 0ms;
    TGatewaySim sim(options);
    QByteArray error;
    ASSERT_TRUE(sim.Start(&error)) << error.constData();
    TTcpClient there;
    EXPECT_EQ(there.Open("127.0.0.9", sim.Port(), 5s), TTcpOpenResult::Connected);
    TTcpClient elsewhere;
    // The same port on another loopback address must be refused, which shows that the simulator
    // listens on the given address alone.
    EXPECT_EQ(elsewhere.Open("127.0.0.1", sim.Port(), 5s), TTcpOpenResult::Refused);

    options.address = "no address";
    TGatewaySim wrong(options);
    // An address that cannot be parsed must make Start fail, not fall back to some default
    // address.
    EXPECT_FALSE(wrong.Start(&error));
}
