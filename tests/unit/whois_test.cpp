/*
 * Checks how one line of a whois reply changes what is known about a user. The interpreters take
 * the line and the fields as they were, and return the new fields with two flags: whether to clear
 * the context command and whether to announce that the user came online. The classic one accepts
 * nearly any line, while the PvPGN one also takes the user's name and leaves the fields alone
 * unless the line fits. State passes only through the fields, so a reply of several lines needs
 * each outcome handed to the next call.
 */
#include "replies/Whois.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

using P = TPresence;

// Arguments left out are part of the expectation: the tests compare whole entries, so an omitted
// program, away or dnd text must come back empty.
TWhoisFields Entry(TPresence presence, QByteArray place = "unknown", QByteArray program = {},
                   QByteArray away = {}, QByteArray dnd = {})
{
    return TWhoisFields{presence, std::move(place), std::move(program), std::move(away),
                        std::move(dnd)};
}

} // namespace

TEST(InterpretWhoisLine, WorkedExamples)
{
    // Every text is filled in, so that each row shows what a line replaces, keeps or empties.
    const TWhoisFields before = Entry(P::Unknown, "channel: Old", "Old program", "gone", "busy");
    struct Case
    {
        QByteArray line;
        TWhoisFields after;
        bool clearContext;
    };
    // Only the matching note survives: an away line sets the away text and empties "busy", a
    // refusing line does the reverse, and the others empty both, even "Unknown user.", which
    // changes nothing else. In "Join gamers." the match ends after "game"; one more character,
    // normally the blank, is skipped, here the "r", which leaves "s". A line without "is using"
    // keeps the old program unless the user is offline.
    const Case cases[] = {
        {"1018 INFO \"john is using Warcraft III in game dota 6.\"",
         Entry(P::Online, "game: dota 6", "Warcraft III"), false},
        {"1018 INFO \"john is using Starcraft in a private game.\"",
         Entry(P::Online, "private game", "Starcraft"), false},
        {"1018 INFO \"john is using Diablo in the password protected game secret.\"",
         Entry(P::Online, "password game: secret", "Diablo"), false},
        {"1018 INFO \"john is using Warcraft II in the channel Foo.\"",
         Entry(P::Online, "channel: Foo", "Warcraft II"), false},
        {"1018 INFO \"john is using X in a private channel.\"",
         Entry(P::Online, "private channel", "X"), false},
        {"1018 INFO \"john is away (brb)\"", Entry(P::Away, "channel: Old", "Old program", "brb"),
         false},
        {"1018 INFO \"john is refusing messages (busy now)\"",
         Entry(P::Dnd, "channel: Old", "Old program", {}, "busy now"), false},
        {"1019 ERROR \"That user is not logged on.\"", Entry(P::Offline, "offline"), true},
        {"1019 ERROR \"Unknown user.\"", Entry(P::Unknown, "channel: Old", "Old program"), false},
        // The patterns are plain substrings in a fixed order: "Join gamers" holds "in game".
        {"1018 INFO \"john is using Warcraft III in the channel Join gamers.\"",
         Entry(P::Online, "game: s", "Warcraft III"), false},
        // A missing end marker gives an empty text; the other rules still apply.
        {"1018 INFO \"john is using Warcraft III in the channel Foo",
         Entry(P::Online, "channel: ", "Warcraft III"), false},
        {"1018 INFO \"john is away (no end", Entry(P::Away, "channel: Old", "Old program"), false},
        // The end marker before the start gives an empty text.
        {"1018 INFO \".\" in game after", Entry(P::Online, "game: ", "Old program"), false},
        // Not about the user at all, under a whois context: still an information line.
        {"1018 INFO \"You are now marked as being away.\"",
         Entry(P::Online, "channel: Old", "Old program"), false},
    };
    for (const Case& c : cases) {
        const TWhoisOutcome out = InterpretWhoisLine(c.line, before);
        EXPECT_EQ(out.fields, c.after)
            << c.line.constData() << " -> place '" << out.fields.place.constData() << "' program '"
            << out.fields.program.constData() << "'";
        // Of these rows only "not logged on" sets the flag; "Unknown user." does not, though it
        // does in the PvPGN table.
        EXPECT_EQ(out.clearContextCommand, c.clearContext) << c.line.constData();
    }
}

TEST(InterpretWhoisLine, OnlyOfflineToOnlineIsAnnounced)
{
    const QByteArray online = "1018 INFO \"john is using X in the channel C.\"";
    const QByteArray away = "1018 INFO \"john is away (M)\"";
    struct Case
    {
        TPresence before;
        QByteArray line;
        bool notice;
    };
    // The notice needs both halves: the entry was Offline and the line makes it Online. Coming
    // from Unknown is no news, since the user may have been there all along, and an away line
    // gives no notice even from Offline.
    const Case cases[] = {
        {P::Offline, online, true},
        {P::Unknown, online, false},
        {P::Away, online, false},
        {P::Dnd, online, false},
        {P::Online, online, false},
        {P::NewMessage, online, false},
        {P::Offline, away, false},
        {P::Offline, "1019 ERROR \"That user is not logged on.\"", false},
        {P::Offline, "1019 ERROR \"other\"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterpretWhoisLine(c.line, Entry(c.before)).onlineNotice, c.notice)
            << int(c.before) << " " << c.line.constData();
}

TEST(InterpretWhoisLine, ATwoLineReplyAnnouncesOnTheFirstLineOnly)
{
    TWhoisFields e = Entry(P::Offline, "offline");
    const TWhoisOutcome first =
        InterpretWhoisLine("1018 INFO \"john is using Warcraft III in game g.\"", e);
    EXPECT_TRUE(first.onlineNotice);
    // Goes on from first.fields, not from e: the away line names no game or program, so the place
    // and program expected below can only come from the first line.
    const TWhoisOutcome second =
        InterpretWhoisLine("1018 INFO \"john is away (lunch)\"", first.fields);
    EXPECT_FALSE(second.onlineNotice);
    EXPECT_EQ(second.fields, Entry(P::Away, "game: g", "Warcraft III", "lunch"));
}

// A NewMessage entry gives up its mark when a line settles whether the user is online or offline.
// An error that says neither must leave the mark standing.
TEST(InterpretWhoisLine, TheNewMessageMarkGoesOnlyWithAPresence)
{
    EXPECT_EQ(
        InterpretWhoisLine("1018 INFO \"x is using Y in a private game.\"", Entry(P::NewMessage))
            .fields.presence,
        P::Online);
    EXPECT_EQ(InterpretWhoisLine("1019 ERROR \"That user is not logged on.\"", Entry(P::NewMessage))
                  .fields.presence,
              P::Offline);
    EXPECT_EQ(
        InterpretWhoisLine("1019 ERROR \"Something else.\"", Entry(P::NewMessage)).fields.presence,
        P::NewMessage);
}

// The text runs from the first start marker to the first end marker, and the optional number skips
// that many characters after the start. In "a[bc]d" the start is at 1 and the end at 4, so the
// text begins at 2 and is "bc", or at 3 with a skip of 1 and is "c". A missing marker gives an
// empty text, never the rest of the line.
TEST(TextAfter, CuttingRules)
{
    EXPECT_EQ(TextAfter("a[bc]d", "[", "]"), "bc");
    EXPECT_EQ(TextAfter("a[bc]d", "[", "]", 1), "c");
    EXPECT_EQ(TextAfter("a[bc", "[", "]"), "");
    EXPECT_EQ(TextAfter("]a[bc]", "[", "]"), "") << "the first end comes before the start";
    EXPECT_EQ(TextAfter("abc", "x", "c"), "");
    EXPECT_EQ(TextAfter("[]", "[", "]"), "");
    // The skip leads past the end of the text; the result must be empty and not a read beyond it.
    EXPECT_EQ(TextAfter("[", "[", "]", 1), "");
}

// PvPGN's forms give the classic outcomes; the server names the user in its lines, and a line
// naming another changes nothing, as does a line it does not know.
TEST(InterpretPvpgnWhoisLine, WorkedExamples)
{
    const TWhoisFields before = Entry(P::Unknown, "channel: Old", "Old program", "gone", "busy");
    // Unlike the classic table, a line that does not fit keeps even the "gone" and "busy" notes.
    const TWhoisFields unchanged = before;
    struct Case
    {
        QByteArray line;
        TWhoisFields after;
        bool clearContext;
    };
    // The name is compared without regard to case, so "John" fits, but as a whole, so "johnny"
    // does not. A note runs to the last closing bracket, which keeps "a (nested) note" together.
    // Lines that name nobody, such as "User is offline", are still taken as being about this user.
    // A line cut short changes nothing, where the classic rules would give an empty text.
    const Case cases[] = {
        {"1018 INFO \"john is using Chat and is currently in channel \"The Void\".\"",
         Entry(P::Online, "channel: The Void", "Chat"), false},
        {"1018 INFO \"John is using Warcraft III and is currently in  game \"dota 6\".\"",
         Entry(P::Online, "game: dota 6", "Warcraft III"), false},
        {"1018 INFO \"john is using Starcraft and is currently in private game \"x\".\"",
         Entry(P::Online, "private game", "Starcraft"), false},
        {"1018 INFO \"john is using Chat.\"", Entry(P::Online, "channel: Old", "Chat"), false},
        {"1018 INFO \"john away (lunch break)\"",
         Entry(P::Away, "channel: Old", "Old program", "lunch break"), false},
        {"1018 INFO \"john is away (a (nested) note)\"",
         Entry(P::Away, "channel: Old", "Old program", "a (nested) note"), false},
        {"1018 INFO \"john is refusing messages (busy now)\"",
         Entry(P::Dnd, "channel: Old", "Old program", {}, "busy now"), false},
        {"1018 INFO \"john is unavailable (busy now)\"",
         Entry(P::Dnd, "channel: Old", "Old program", {}, "busy now"), false},
        {"1018 INFO \"User is offline\"", Entry(P::Offline, "offline"), true},
        {"1019 ERROR \"Unknown user.\"", Entry(P::Offline, "offline"), true},
        {"1019 ERROR \"That user is not logged on.\"", Entry(P::Offline, "offline"), true},
        // Someone else's reply, late after the command before.
        {"1018 INFO \"mary is using Chat and is currently in channel \"Chat\".\"", unchanged,
         false},
        {"1018 INFO \"johnny away (x)\"", unchanged, false},
        {"1018 INFO \"You are using Chat and are currently in channel \"Chat\".\"", unchanged,
         false},
        {"1019 ERROR \"Your message quota has been exceeded!\"", unchanged, false},
        {"1018 INFO \"User john added to your watch list.\"", unchanged, false},
        {"1018 INFO \"john is away (no end\"", unchanged, false},
        {"1018 INFO \"User is offline", unchanged, false},
        {"1018 INFO \"", unchanged, false},
        {"", unchanged, false},
    };
    for (const Case& c : cases) {
        const TWhoisOutcome out = InterpretPvpgnWhoisLine(c.line, "john", before);
        EXPECT_EQ(out.fields, c.after)
            << c.line.constData() << " -> place '" << out.fields.place.constData() << "' program '"
            << out.fields.program.constData() << "'";
        EXPECT_EQ(out.clearContextCommand, c.clearContext) << c.line.constData();
    }
    // Without a name even a well-formed away line must be ignored, or any user's reply would be
    // written to this entry.
    EXPECT_EQ(InterpretPvpgnWhoisLine("1018 INFO \"john away (x)\"", "", before).fields, before)
        << "no user named, nothing to check against";
}

// The announcement follows the classic rule, with the entry and the line again both deciding.
TEST(InterpretPvpgnWhoisLine, OnlyOfflineToOnlineIsAnnounced)
{
    const QByteArray online = "1018 INFO \"john is using Chat and is currently in channel \"C\".\"";
    EXPECT_TRUE(InterpretPvpgnWhoisLine(online, "john", Entry(P::Offline)).onlineNotice);
    EXPECT_FALSE(InterpretPvpgnWhoisLine(online, "john", Entry(P::Unknown)).onlineNotice);
    EXPECT_FALSE(InterpretPvpgnWhoisLine("1018 INFO \"john away (M)\"", "john", Entry(P::Offline))
                     .onlineNotice);
}
