/*
 * Checks how one line of a whois reply changes the fields known before it. InterpretWhoisLine
 * takes the line and the earlier fields and hands back the new fields, a notice flag and a flag to
 * clear the context command. It keeps nothing between calls here, so a reply of several lines is
 * read by passing each outcome's fields into the next call. The last test covers TextAfter, which
 * cuts the text between two markers.
 */
#include "replies/Whois.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// The defaults stand for an entry with nothing known but its icon, so a case spells out just the
// texts it expects to be set.
TWhoisFields Entry(int icon, QByteArray place = "unknown", QByteArray program = {},
                   QByteArray away = {}, QByteArray dnd = {})
{
    return TWhoisFields{icon, std::move(place), std::move(program), std::move(away),
                        std::move(dnd)};
}

} // namespace

TEST(InterpretWhoisLine, WorkedExamples)
{
    // All the text fields start out filled, so each case shows what a line overwrites and what it
    // leaves. Place and program stay where the line says nothing of them, except in the offline
    // case, which empties the program. The away and dnd texts are emptied in every case unless the
    // line brings a new one.
    const TWhoisFields before = Entry(12, "channel: Old", "Old program", "gone", "busy");
    struct Case
    {
        QByteArray line;
        TWhoisFields after;
        // True just for the not-logged-on reply; "Unknown user." is an error line too, yet it
        // leaves the context alone.
        bool clearContext;
    };
    // One character after the matched pattern is skipped, normally the blank. In "Join gamers."
    // the match ends before "rs.", the "r" is skipped and the cut stops at the full stop, which
    // leaves "s".
    const Case cases[] = {
        {"1018 INFO \"john is using Warcraft III in game dota 6.\"",
         Entry(9, "game: dota 6", "Warcraft III"), false},
        {"1018 INFO \"john is using Starcraft in a private game.\"",
         Entry(9, "private game", "Starcraft"), false},
        {"1018 INFO \"john is using Diablo in the password protected game secret.\"",
         Entry(9, "password game: secret", "Diablo"), false},
        {"1018 INFO \"john is using Warcraft II in the channel Foo.\"",
         Entry(9, "channel: Foo", "Warcraft II"), false},
        {"1018 INFO \"john is using X in a private channel.\"", Entry(9, "private channel", "X"),
         false},
        {"1018 INFO \"john is away (brb)\"", Entry(10, "channel: Old", "Old program", "brb"),
         false},
        {"1018 INFO \"john is refusing messages (busy now)\"",
         Entry(11, "channel: Old", "Old program", {}, "busy now"), false},
        {"1019 ERROR \"That user is not logged on.\"", Entry(8, "offline"), true},
        {"1019 ERROR \"Unknown user.\"", Entry(12, "channel: Old", "Old program"), false},
        // The patterns are plain substrings in a fixed order: "Join gamers" holds "in game".
        {"1018 INFO \"john is using Warcraft III in the channel Join gamers.\"",
         Entry(9, "game: s", "Warcraft III"), false},
        // A missing end marker gives an empty text; the other rules still apply.
        {"1018 INFO \"john is using Warcraft III in the channel Foo",
         Entry(9, "channel: ", "Warcraft III"), false},
        {"1018 INFO \"john is away (no end", Entry(10, "channel: Old", "Old program"), false},
        // The end marker before the start gives an empty text.
        {"1018 INFO \".\" in game after", Entry(9, "game: ", "Old program"), false},
        // Not about the user at all, under a whois context: still an information line.
        {"1018 INFO \"You are now marked as being away.\"", Entry(9, "channel: Old", "Old program"),
         false},
    };
    for (const Case& c : cases) {
        const TWhoisOutcome out = InterpretWhoisLine(c.line, before);
        EXPECT_EQ(out.fields, c.after)
            << c.line.constData() << " -> place '" << out.fields.place.constData() << "' program '"
            << out.fields.program.constData() << "'";
        EXPECT_EQ(out.clearContextCommand, c.clearContext) << c.line.constData();
    }
}

TEST(InterpretWhoisLine, OnlyOfflineToOnlineIsAnnounced)
{
    const QByteArray online = "1018 INFO \"john is using X in the channel C.\"";
    const QByteArray away = "1018 INFO \"john is away (M)\"";
    struct Case
    {
        int before;
        QByteArray line;
        bool notice;
    };
    // The notice needs both icon 8 before and a "is using" line. An away line after icon 8 gives
    // none, although it also replaces the offline icon.
    const Case cases[] = {
        {8, online, true},
        {12, online, false},
        {10, online, false},
        {11, online, false},
        {9, online, false},
        {13, online, false},
        {8, away, false},
        {8, "1019 ERROR \"That user is not logged on.\"", false},
        {8, "1019 ERROR \"other\"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterpretWhoisLine(c.line, Entry(c.before)).onlineNotice, c.notice)
            << c.before << " " << c.line.constData();
}

TEST(InterpretWhoisLine, ATwoLineReplyAnnouncesOnTheFirstLineOnly)
{
    TWhoisFields e = Entry(8, "offline");
    // The first outcome carries icon 9, so the second call no longer starts from 8 and stays
    // silent. Place and program travel along in the same fields, which is how the last check finds
    // both lines' facts together.
    const TWhoisOutcome first =
        InterpretWhoisLine("1018 INFO \"john is using Warcraft III in game g.\"", e);
    EXPECT_TRUE(first.onlineNotice);
    const TWhoisOutcome second =
        InterpretWhoisLine("1018 INFO \"john is away (lunch)\"", first.fields);
    EXPECT_FALSE(second.onlineNotice);
    EXPECT_EQ(second.fields, Entry(10, "game: g", "Warcraft III", "lunch"));
}

TEST(InterpretWhoisLine, TheNewMessageMarkGoesOnlyWithAPresence)
{
    // Icon 13 gives way to 9 or 8 as soon as a line tells the user's state; an unrelated error
    // leaves it standing.
    EXPECT_EQ(
        InterpretWhoisLine("1018 INFO \"x is using Y in a private game.\"", Entry(13)).fields.icon,
        9);
    EXPECT_EQ(
        InterpretWhoisLine("1019 ERROR \"That user is not logged on.\"", Entry(13)).fields.icon, 8);
    EXPECT_EQ(InterpretWhoisLine("1019 ERROR \"Something else.\"", Entry(13)).fields.icon, 13);
}

TEST(TextAfter, CuttingRules)
{
    EXPECT_EQ(TextAfter("a[bc]d", "[", "]"), "bc");
    // The fourth argument skips characters behind the start marker, so "bc" becomes "c".
    EXPECT_EQ(TextAfter("a[bc]d", "[", "]", 1), "c");
    EXPECT_EQ(TextAfter("a[bc", "[", "]"), "");
    // The end marker is searched from the front of the whole text. It is found at 0 here, before
    // the start marker, so the later one is not tried.
    EXPECT_EQ(TextAfter("]a[bc]", "[", "]"), "") << "the first end comes before the start";
    EXPECT_EQ(TextAfter("abc", "x", "c"), "");
    EXPECT_EQ(TextAfter("[]", "[", "]"), "");
    // Skipping one character would pass the end of the text, which must give an empty result and
    // not a read outside it.
    EXPECT_EQ(TextAfter("[", "[", "]", 1), "");
}
