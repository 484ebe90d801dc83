/*
 * Checks how a gateway line is turned into a route, how commands and reconnects are paced, and how
 * a failed connection is worded. RouteLine decides from a line, the command it may answer and the
 * dialect. TReceiveState adds what has to be remembered between lines: the current and previous
 * line, the connection and the reply context. That context comes from the echoed command in the
 * classic dialect and from CommandSent in the other, where CommandSent must therefore run before
 * the reply is taken. The pause functions get their random values as arguments, so exact
 * milliseconds can be expected.
 */
#include "gateway/Gateway.h"
#include "gateway/Pacing.h"
#include "gateway/ReceiveState.h"
#include "gateway/Routing.h"

#include <gtest/gtest.h>

using namespace vorn;

// A 1018 or 1019 line does not say which command it answers, so the context decides: Whois under
// "/whois", Stats under "/stats". Whispers and the login line are recognised under any context
// tried here. Notices are compared whole, so a trailing space or a lower-case first letter gives
// Nothing, whereas a refusal is found inside the line and the login line by its start, which lets
// "2010 NAMES" through.
TEST(RouteLine, FirstFittingRowDecides)
{
    struct Case
    {
        QByteArray line;
        QByteArray context;
        Route route;
    };
    // Shared by three rows that differ only in the context or in one added space.
    const QByteArray away = "1018 INFO \"You are now marked as being away.\"";
    const Case cases[] = {
        {"/whois john", "", Route::Echo},
        {"/away", "/whois", Route::Echo},
        {"1018 INFO \"john is using Warcraft III\"", "/whois", Route::Whois},
        {"1019 ERROR \"That user is not logged on.\"", "/w", Route::Whois},
        {"1018 INFO \"john's record:\"", "/stats", Route::Stats},
        {"1019 ERROR \"x\"", "/stats", Route::Stats},
        {"1019 ERROR \"Invalid channel name.\"", "/join", Route::Nothing},
        {"1004 WHISPER john 0010 \"hi\"", "/stats", Route::Whisper},
        {"1010 WHISPER john 0010 \"hi\"", "/whois", Route::Whisper},
        {"2010 NAME tester", "/whois", Route::LoginComplete},
        // The away notice under a "/whois" context belongs to the whois reply.
        {away, "/whois", Route::Whois},
        {away, "", Route::Away},
        {away + " ", "", Route::Nothing},
        {"1018 INFO \"Do Not Disturb mode engaged.\"", "", Route::Dnd},
        {"1018 INFO \"You are no longer marked as away.\"", "", Route::Back},
        {"1018 INFO \"Do Not Disturb mode cancelled.\"", "/join", Route::Back},
        {"You have been disconnected for flooding.", "", Route::Flood},
        {"You have been disconnected for flooding. ", "", Route::Nothing},
        {"Connection from [127.0.0.1] refused by server", "", Route::Refused},
        {"] refused", "/whois", Route::Refused},
        {"Login incorrect", "", Route::LoginIncorrect},
        {"login incorrect", "", Route::Nothing},
        {"Login incorrect.", "", Route::Nothing},
        {"1002 JOIN x", "", Route::Nothing},
        {"", "", Route::Nothing},
        {"2010 NAMES", "", Route::LoginComplete},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RouteLine(c.line, c.context), c.route)
            << c.line.constData() << " | " << c.context.constData();
}

// PvPGN's table: no echo, its own texts for a failed login and do-not-disturb off, the watch
// notices ahead of the whispers that carry them, and no classic flood or refusal lines.
TEST(RouteLine, PvpgnTable)
{
    struct Case
    {
        QByteArray line;
        QByteArray context;
        Route route;
    };
    // A watch notice counts when it comes bare or in a 1004 whisper; the same text in a 1010 line
    // stays a Whisper. The realm name at its end is free, as "PvPGN Realm" and "Test Realm" both
    // pass.
    const Case cases[] = {
        {"/whois john", "", Route::Nothing},
        {"1018 INFO \"john is using Chat and is currently in channel \"Chat\".\"", "/whois",
         Route::Whois},
        {"1018 INFO \"User is offline\"", "/whois", Route::Whois},
        {"1019 ERROR \"Your message quota has been exceeded!\"", "/w", Route::Whois},
        {"1018 INFO \"john's Ladder Record's:\"", "/stats", Route::Stats},
        {"1004 WHISPER john 0010 \"Watched user john has entered PvPGN Realm.\"", "/whois",
         Route::Watch},
        {"Watched user john has left Test Realm", "/whois", Route::Watch},
        {"1010 WHISPER john 0010 \"Watched user john has entered PvPGN Realm.\"", "",
         Route::Whisper},
        {"1004 WHISPER john 0010 \"hi\"", "/stats", Route::Whisper},
        {"2010 NAME alice", "", Route::LoginComplete},
        {"1018 INFO \"You are now marked as being away.\"", "", Route::Away},
        {"1018 INFO \"Do Not Disturb mode engaged.\"", "", Route::Dnd},
        {"1018 INFO \"Do Not Disturb mode canceled.\"", "", Route::Back},
        {"1018 INFO \"Do Not Disturb mode cancelled.\"", "", Route::Back},
        {"1018 INFO \"You are no longer marked as away.\"", "", Route::Back},
        {"Login failed.", "", Route::LoginIncorrect},
        {"Account has no bot access.", "", Route::LoginIncorrect},
        {"Login incorrect", "", Route::Nothing},
        {"Username: alice", "", Route::Nothing},
        {"Password: ", "", Route::Nothing},
        {"You have been disconnected for flooding.", "", Route::Nothing},
        {"Connection from [127.0.0.1] refused by server", "", Route::Nothing},
    };
    // The dialect is named here; a call that leaves it out uses the classic table.
    for (const Case& c : cases)
        EXPECT_EQ(RouteLine(c.line, c.context, TDialect::Pvpgn), c.route)
            << c.line.constData() << " | " << c.context.constData();
    // The classic table knows none of PvPGN's own texts.
    EXPECT_EQ(RouteLine("Login failed.", ""), Route::Nothing);
    // The spelling with one "l" is known only to the Pvpgn table, which accepts both.
    EXPECT_EQ(RouteLine("1018 INFO \"Do Not Disturb mode canceled.\"", ""), Route::Nothing);
    EXPECT_EQ(RouteLine("Watched user john has left PvPGN Realm", ""), Route::Nothing);
}

// Without echoes the sender sets the context, and the same reply to two commands in a row
// (every offline user gets the same line) is taken both times; with no command between, a
// repeat is still dropped.
TEST(ReceiveState, ACommandSentSetsTheContextAndEndsTheRepeat)
{
    TReceiveState state;
    const QByteArray offline = "1018 INFO \"User is offline\"";
    state.CommandSent("/whois ann");
    EXPECT_EQ(state.Context(), (TReplyContext{"/whois", "ann"}));
    EXPECT_EQ(state.Take(offline, 1, TDialect::Pvpgn), Route::Whois);
    // Does two things: it replaces the context, and it makes the state forget that the offline
    // line was just taken. Without the second, bob's reply would equal the current line and be
    // dropped as a repeat.
    state.CommandSent("/whois bob");
    EXPECT_EQ(state.Context(), (TReplyContext{"/whois", "bob"}));
    EXPECT_EQ(state.Take(offline, 1, TDialect::Pvpgn), Route::Whois) << "bob's own reply";
    EXPECT_EQ(state.Take(offline, 1, TDialect::Pvpgn), std::nullopt) << "a repeat";
    state.CommandSent("/watch carol");
    // Becomes the current line, so the offline line after it is no repeat and is routed afresh.
    // Under "/watch" it then gets Nothing, where "/whois" would have made it Whois.
    EXPECT_EQ(state.Take("1018 INFO \"x\"", 1, TDialect::Pvpgn), Route::Nothing);
    EXPECT_EQ(state.Take(offline, 1, TDialect::Pvpgn), Route::Nothing)
        << "after another line, the context is /watch";
}

// The split is at the first space, and the rest is kept whole, further spaces included. With no
// space the command stays empty and the word lands in the second part: after "/away" the context
// is empty, which is what lets the away notice be routed as Away and not as a reply.
TEST(ContextFromEcho, FirstWordAndTheRest)
{
    EXPECT_EQ(ContextFromEcho("/whois john@northrend"),
              (TReplyContext{"/whois", "john@northrend"}));
    EXPECT_EQ(ContextFromEcho("/w john hello there"), (TReplyContext{"/w", "john hello there"}));
    EXPECT_EQ(ContextFromEcho("/away"), (TReplyContext{"", "/away"}));
    EXPECT_EQ(ContextFromEcho("/whois "), (TReplyContext{"/whois", ""}));
}

// A session's lines in order, each with the route the loop takes (none for a repeat) and the
// reply context after it.
TEST(ReceiveState, RepeatsAreDroppedAndTheLoopKeepsTheContext)
{
    struct Step
    {
        QByteArray line;
        std::optional<Route> route;
        TReplyContext context;
        // Defaults to the first connection; only the last two rows name another.
        std::uint64_t connection = 1;
    };
    // LoginComplete clears the command but keeps the second part: {"/whois", "alice"} becomes {"",
    // "alice"}. That is why the 1018 line following it gets Nothing and is no longer a Whois.
    const Step steps[] = {
        {"", std::nullopt, {}}, // the empty line the loop starts from
        {"/whois alice", Route::Echo, {"/whois", "alice"}},
        {"/whois alice", std::nullopt, {"/whois", "alice"}},
        {"1018 INFO \"alice is here\"", Route::Whois, {"/whois", "alice"}},
        {"2010 NAME me", Route::LoginComplete, {"", "alice"}},
        {"1018 INFO \"x\"", Route::Nothing, {"", "alice"}},
        {"", Route::Nothing, {"", "alice"}}, // the gateway has gone: one empty line, then repeats
        {"", std::nullopt, {"", "alice"}},
        {"/away", Route::Echo, {"", "/away"}},
        {"2010 NAME me", Route::LoginComplete, {"", "/away"}},
        // The next connection's login reply is the line the last one ended on: not a repeat.
        {"2010 NAME me", Route::LoginComplete, {"", "/away"}, 2},
        {"2010 NAME me", std::nullopt, {"", "/away"}, 2},
    };
    // One state runs through all the steps, so each row's result depends on the rows before it,
    // and rows cannot be reordered freely.
    TReceiveState state;
    QByteArray before;
    for (const Step& s : steps) {
        EXPECT_EQ(state.Take(s.line, s.connection), s.route) << s.line.constData();
        EXPECT_EQ(state.Context(), s.context) << s.line.constData();
        EXPECT_EQ(state.Current(), s.line);
        // Previous moves on with every call, dropped repeats included: after the second "/whois
        // alice" both Current and Previous hold that line.
        EXPECT_EQ(state.Previous(), before);
        before = s.line;
    }
}

// The cases fit a threshold of 2 + r1 / 10922 and an extra of r2 / 16 ms, in whole numbers, for r1
// and r2 from 0 to 32767. A burst up to the threshold waits 3000 ms plus the extra and keeps its
// count; a larger one waits 6000 plus the extra and goes back to 0. With a burst of 5, r1 = 21843
// gives a threshold of 3 and the long pause, r1 = 32766 gives 5 and the short one.
TEST(PauseAfterCommand, ShortUpToTheThresholdThenLongAndTheCountStartsAgain)
{
    struct Case
    {
        int burst, r1, r2;
        int pause;
        int burstAfter;
    };
    const Case cases[] = {
        {1, 0, 0, 3000, 1},       {2, 0, 32767, 3000 + 2047, 2},
        {3, 0, 16, 6001, 0},                              // r1 = 0: threshold 2
        {3, 10922, 0, 3000, 3},                           // threshold 3
        {4, 10921, 0, 6000, 0},   {4, 21844, 0, 3000, 4}, // threshold 4
        {5, 21843, 0, 6000, 0},   {5, 32766, 0, 3000, 5}, // threshold 5 (2 in 32768)
        {6, 32767, 100, 6006, 0}, {9, 32767, 32767, 6000 + 2047, 0},
    };
    for (const Case& c : cases) {
        // A copy, because the call changes the count in place and the table is const.
        int burst = c.burst;
        EXPECT_EQ(PauseAfterCommandMs(burst, c.r1, c.r2), c.pause)
            << c.burst << " " << c.r1 << " " << c.r2;
        EXPECT_EQ(burst, c.burstAfter);
    }
}

// The first pause doubles with each failure, is cut to the longest, and is then stretched by the
// jitter: 5 failures give 32000, while 6 would give 64000 and become 60000. Jitter is held to a
// tenth either way, so 5.0 acts as 0.1. As it comes after the cut, a pause can pass the longest: 6
// failures with 0.1 give 66000.
TEST(RetryPause, DoublesFromTheFirstUpToTheLongestWithJitter)
{
    const struct
    {
        int failures;
        double jitter;
        int ms;
    } cases[] = {
        {0, 0.0, 1000},  {1, 0.0, 2000},   {2, 0.0, 4000}, {5, 0.0, 32000},
        {6, 0.0, 60000}, {40, 0.0, 60000}, {0, 0.1, 1100}, {0, -0.1, 900},
        {6, 0.1, 66000}, {0, 5.0, 1100},   {0, -5.0, 900}, {1000000, 0.0, 60000},
    };
    // A million failures must also end at 60000, so the doubling may not run on until the number
    // overflows.
    for (const auto& c : cases)
        EXPECT_EQ(RetryPauseMs(c.failures, 1000, 60000, c.jitter), c.ms)
            << c.failures << " " << c.jitter;
}

TEST(ConnectFailedText, NamesTheHostAndTheReason)
{
    const struct
    {
        TConnectFailure failure;
        const char* reason;
    } cases[] = {
        {TConnectFailure::HostNotFound, "no such host"},
        {TConnectFailure::Refused, "the connection was refused"},
        {TConnectFailure::TimedOut, "it timed out"},
        {TConnectFailure::Failed, "the connection failed"},
        {TConnectFailure::ClosedDuringLogin, "the server closed the connection during the login"},
        {TConnectFailure::NoLoginReply, "the server did not answer the login"},
    };
    for (const auto& c : cases) {
        const QString text = ConnectFailedText("europe.battle.net", c.failure);
        // Only the beginning is compared, up to the full stop and line break after the reason; the
        // wording that follows can change without failing this test.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Can't establish connection to "
                                                   "europe.battle.net: ") +
                                    QString::fromLatin1(c.reason) + QStringLiteral(".\n")))
            << text.toStdString();
    }
}
