/*
 * Checks three steps of watching other users: reading the server's notice, deciding what it
 * changes, and pacing the lines sent. A notice parsed from a line carries an event, a user and
 * perhaps a game; DecideWatch sets it against the user's known fields and says what to store, ask
 * and announce. TFloodBudget is tested apart, with times passed in, so nothing here waits.
 */
#include "app/WhoisReply.h"
#include "gateway/FloodBudget.h"
#include "replies/Watch.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace std::chrono_literals;

TEST(ParseWatchNotice, TheServersFormsWhateverItsName)
{
    using E = TWatchEvent;
    struct Case
    {
        QByteArray line;
        std::optional<TWatchNotice> notice;
    };
    // The whisper form needs code 1004 and a sender spelled exactly like the watched user, so Bob
    // does not match bob. A realm notice in a whisper also needs its closing full stop, while the
    // bare form has none. A game's name runs to the last inner quote, so quotes inside it are
    // kept: "dota "6"" gives dota "6". An empty user or realm name yields no notice.
    const Case cases[] = {
        {"1004 WHISPER bob 0010 \"Watched user bob has entered PvPGN Realm.\"",
         TWatchNotice{E::Entered, "bob", {}}},
        {"1004 WHISPER bob 0010 \"Watched user bob has entered a realm of our own.\"",
         TWatchNotice{E::Entered, "bob", {}}},
        {"Watched user bob has left PvPGN Realm", TWatchNotice{E::Left, "bob", {}}},
        {"Watched user bob has left Test Realm", TWatchNotice{E::Left, "bob", {}}},
        {"1004 WHISPER bob 0010 \"Watched user bob has entered a Warcraft III game named "
         "\"dota \"6\"\".\"",
         TWatchNotice{E::EnteredGame, "bob", "dota \"6\""}},
        {"1004 WHISPER bob 0010 \"Watched user bob has entered a Starcraft game\"",
         TWatchNotice{E::EnteredGame, "bob", {}}},
        {"1004 WHISPER bob 0010 \"Watched user bob has left a Starcraft game.\"",
         TWatchNotice{E::LeftGame, "bob", {}}},
        // Anyone can whisper the words; only the user's own whisper is the server's notice.
        {"1004 WHISPER mallory 0010 \"Watched user bob has entered PvPGN Realm.\"", std::nullopt},
        {"1004 WHISPER Bob 0010 \"Watched user bob has entered PvPGN Realm.\"", std::nullopt},
        {"1010 WHISPER bob 0010 \"Watched user bob has entered PvPGN Realm.\"", std::nullopt},
        {"1004 WHISPER bob 0010 \"Watched user bob has entered PvPGN Realm\"", std::nullopt},
        {"1004 WHISPER bob 0010 \"Watched user bob has gone.\"", std::nullopt},
        {"Watched user  has left PvPGN Realm", std::nullopt},
        {"Watched user bob has left ", std::nullopt},
        {"Watched user has left", std::nullopt},
        {"Watched user ", std::nullopt},
        {"1004 WHISPER bob 0010 \"", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseWatchNotice(c.line), c.notice) << c.line.constData();
}

TEST(DecideWatch, Table)
{
    using P = TPresence;
    using E = TWatchEvent;
    const auto entry = [](P presence, QByteArray place = "channel: Chat") {
        return TWhoisFields{presence, std::move(place), "Chat", {}, {}};
    };
    struct Case
    {
        const char* name;
        std::optional<TWhoisFields> before;
        TWatchNotice notice;
        std::optional<TWhoisFields> after;
        bool whois;
        bool announce;
    };
    // An empty before is a user not in the roster; an empty after means the stored fields are left
    // alone. Entering clears the place until a whois fills it, and is announced only from Offline,
    // because from Unknown the user may have been online already. Leaving drops the other details
    // too. A game changes only the place, and one without a name becomes "private game".
    const Case cases[] = {
        {"not in the roster", std::nullopt, {E::Entered, "x", {}}, std::nullopt, false, false},
        {"logs in: online at once, details asked",
         entry(P::Offline, "offline"),
         {E::Entered, "bob", {}},
         TWhoisFields{P::Online, "", "Chat", {}, {}},
         true,
         true},
        {"logs in, not known before: no notice",
         entry(P::Unknown, "unknown"),
         {E::Entered, "bob", {}},
         TWhoisFields{P::Online, "", "Chat", {}, {}},
         true,
         false},
        {"logs out",
         TWhoisFields{P::Away, "channel: Chat", "Chat", "lunch", {}},
         {E::Left, "bob", {}},
         TWhoisFields{P::Offline, "offline", {}, {}, {}},
         false,
         false},
        {"joins a game",
         entry(P::Online),
         {E::EnteredGame, "bob", "g1"},
         TWhoisFields{P::Online, "game: g1", "Chat", {}, {}},
         false,
         false},
        {"joins a game while away: still away",
         TWhoisFields{P::Away, "x", "Chat", "m", {}},
         {E::EnteredGame, "bob", {}},
         TWhoisFields{P::Away, "private game", "Chat", "m", {}},
         false,
         false},
        {"leaves a game: where to is asked",
         entry(P::Online, "game: g1"),
         {E::LeftGame, "bob", {}},
         TWhoisFields{P::Online, "", "Chat", {}, {}},
         true,
         false},
        {"a message waits: the mark stays",
         entry(P::NewMessage),
         {E::Left, "bob", {}},
         std::nullopt,
         false,
         false},
    };
    for (const Case& c : cases) {
        const TWatchSteps steps = DecideWatch(c.before, c.notice, true);
        EXPECT_EQ(steps.fields, c.after) << c.name;
        EXPECT_EQ(steps.whois, c.whois) << c.name;
        EXPECT_EQ(steps.onlineNotice, c.announce) << c.name;
        EXPECT_EQ(steps.sound, c.announce) << c.name;
        // The last argument switches the sound alone; with it on, the sound goes with the
        // announcement.
        EXPECT_FALSE(DecideWatch(c.before, c.notice, false).sound) << c.name;
    }
}

// The server counts 5 units within its window as over quota; a line of n bytes costs
// ceil(n / 40), at least 1.
TEST(FloodBudget, LinesWaitUntilTheirCostFitsTheWindow)
{
    EXPECT_EQ(TFloodBudget::Cost(0), 1);
    EXPECT_EQ(TFloodBudget::Cost(40), 1);
    EXPECT_EQ(TFloodBudget::Cost(41), 2);
    EXPECT_EQ(TFloodBudget::Cost(160), 4);
    EXPECT_EQ(TFloodBudget::Cost(161), 5);

    const TFloodBudget::Clock::time_point t0{};
    TFloodBudget b(5500ms);
    EXPECT_EQ(b.WaitBefore(160, t0), 0ms);
    b.Sent(160, t0);
    // The line costs 1 unit, and 4 + 1 would reach the quota of 5. The first line leaves the
    // window at 5500, and 1 ms has already passed.
    EXPECT_EQ(b.WaitBefore(10, t0 + 1ms), 1ms * 5499) << "4 units used: nothing more fits";
    EXPECT_EQ(b.WaitBefore(10, t0 + 5500ms), 0ms);

    TFloodBudget shortLines(5500ms);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shortLines.WaitBefore(20, t0 + i * 1000ms), 0ms) << i;
        shortLines.Sent(20, t0 + i * 1000ms);
    }
    // Four units are in use, sent at 0, 1000, 2000 and 3000. One has to go, and the first goes at
    // 5500, 1500 after now.
    EXPECT_EQ(shortLines.WaitBefore(20, t0 + 4000ms), 1500ms) << "until the first has left";
    // With 3 units wanted, at most 1 may remain in use. The third line, sent at 2000, leaves at
    // 7500, which is 3500 from now. Asking records nothing; only Sent uses up the budget, so this
    // answer is not affected by the question before it.
    EXPECT_EQ(shortLines.WaitBefore(100, t0 + 4000ms), 3500ms) << "3 units: three must leave";

    TFloodBudget tooLong(5500ms);
    tooLong.Sent(10, t0);
    // 400 bytes cost 10 units and could never fit under the quota, so the line waits for an empty
    // window instead of forever.
    EXPECT_EQ(tooLong.WaitBefore(400, t0), 5500ms) << "over quota by itself: goes alone";
    EXPECT_EQ(tooLong.WaitBefore(400, t0 + 5500ms), 0ms);
}
