/*
 * Checks the user roster, the ignore list, the user menu rules and the ladder profile address. The
 * model tests fill a list with Append or AppendAll, change it by row number and read it back
 * through Names(), At() and the model's signals. Entries are kept sorted, so a row number holds
 * only until the next insert, rename or removal. The name, info tip, menu and address tests pass
 * values to plain functions and compare the results with literals or tables. Case folding and
 * shown text depend on the encoding in the shared settings, so the tests that switch it hold a
 * settings guard.
 */
#include "app/LadderProfile.h"
#include "app/Names.h"
#include "app/Roster.h"
#include "app/UserMenuState.h"
#include "config/Settings.h"
#include "conversations/IgnoreList.h"
#include "support/StateGuards.h"

#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vorn;

// Append puts a name at its sorted place, not at the end, and a second "bob" becomes a second row.
// Letters are compared first and case only breaks ties: in plain byte order "Alice" and "Bob"
// would both come before "alice".
TEST(Roster, KeepsEntriesSortedCaseSensitivelyAndAllowsDuplicates)
{
    TRosterModel roster;
    for (const char* n : {"zed", "Bob", "alice", "bob", "Alice", "bob", "john@northrend"})
        roster.Append(n);
    const QList<QByteArray> names = roster.Names();
    ASSERT_EQ(names.size(), 7);
    // Lower case sorts before upper case of the same letter; duplicates stay.
    EXPECT_EQ(names,
              (QList<QByteArray>{"alice", "Alice", "bob", "bob", "Bob", "john@northrend", "zed"}));
}

// AppendAll is checked against Append, not against a written-out order: whatever order one-by-one
// insertion gives, the bulk path must give too. The list includes an empty name and a repeated
// one. "stra\xdf" and "e" are separate literals because a hex escape takes in every hex digit
// after it, and the "e" would be read as part of it.
TEST(Roster, AppendAllSortsLikeAppendInOneInsertion)
{
    // Letter case, code-page letters (é, É, ß), punctuation, digits, duplicates, and names the
    // collation calls equal (a control byte is ignorable), which the bytes then order.
    const QList<QByteArray> names{"zed",
                                  "Bob",
                                  "alice",
                                  "bob",
                                  "",
                                  "Alice",
                                  "bob",
                                  "[x]y",
                                  "\xe9mile",
                                  "Emile",
                                  "emile",
                                  "\xc9mile",
                                  "a-b",
                                  "ab",
                                  "a_b",
                                  "a1",
                                  "a10",
                                  "a9",
                                  "a\x01",
                                  "a",
                                  "stra\xdf"
                                  "e",
                                  "strasse",
                                  "x",
                                  "a\x01"};
    TRosterModel oneByOne;
    for (const QByteArray& n : names)
        oneByOne.Append(n);
    TRosterModel all;
    // The spy is attached before the call, since it records only signals sent after its
    // construction. 24 names must arrive as one rowsInserted, so an attached view updates once.
    QSignalSpy inserted(&all, &QAbstractItemModel::rowsInserted);
    all.AppendAll(names);
    EXPECT_EQ(all.Names(), oneByOne.Names());
    EXPECT_EQ(inserted.count(), 1);
    // Row 0 is the empty name in both models; a bulk entry has to start with the same presence as
    // a single one.
    EXPECT_EQ(all.At(0).presence, oneByOne.At(0).presence);
    // Into a roster that has entries, each name goes to its own place.
    all.AppendAll({"bob", "aaron"});
    oneByOne.Append("bob");
    oneByOne.Append("aaron");
    EXPECT_EQ(all.Names(), oneByOne.Names());
    // An empty list is valid input and adds nothing: the count stays at the 24 first names plus
    // "bob" and "aaron".
    all.AppendAll({});
    EXPECT_EQ(all.Count(), names.size() + 2);
}

// The place is the one text that does not start empty: it holds "unknown", the same value ResetAll
// puts back.
TEST(Roster, NewEntryIsUnknownWithFourEmptySubItemsButPlace)
{
    TRosterModel roster;
    const TRosterEntry& e = roster.At(roster.Append("x"));
    EXPECT_EQ(e.presence, TPresence::Unknown);
    EXPECT_EQ(e.place, "unknown");
    EXPECT_TRUE(e.program.isEmpty());
    EXPECT_TRUE(e.awayMessage.isEmpty());
    EXPECT_TRUE(e.dndMessage.isEmpty());
}

// A rename moves the entry as a whole, so what was set on it must be found at its new row.
TEST(Roster, RenameKeepsPresenceAndResorts)
{
    TRosterModel roster;
    roster.Append("b");
    roster.Append("c");
    // "a" sorts before "b" and "c", so this row is 0 although it was appended last.
    const int row = roster.Append("a");
    roster.SetPresence(row, TPresence::Online);
    roster.SetPlace(row, "channel: Void");
    QSignalSpy moved(&roster, &QAbstractItemModel::rowsMoved);
    // From here the old row number is stale: "d" sorts last, the entry goes from row 0 to row 2,
    // and the checks below read row 2. The change is reported as a move, which lets a view carry
    // its selection along.
    roster.Rename(row, "d");
    EXPECT_EQ(roster.Names(), (QList<QByteArray>{"b", "c", "d"}));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(roster.At(2).presence, TPresence::Online);
    EXPECT_EQ(roster.At(2).place, "channel: Void");
    // An empty name is accepted and sorts first, taking the entry from row 2 back to row 0 and
    // pushing "b" to row 1.
    roster.Rename(2, "");
    EXPECT_EQ(roster.Names(), (QList<QByteArray>{"", "b", "c"}));
    roster.Rename(1, "bb"); // stays where it is
    EXPECT_EQ(roster.Names(), (QList<QByteArray>{"", "bb", "c"}));
}

// The roster holds the gateway's bytes; the list shows them, and takes an edit back, in the
// encoding in force, so that a name shown and edited unchanged keeps its bytes.
TEST(Roster, NamesAreShownAndEditedInTheEncodingInForce)
{
    // Held to the end of the test, because the loop changes the encoding in settings that other
    // tests share.
    const vorn::test::TSettingsGuard settings;
    const struct
    {
        TTextEncoding encoding;
        QByteArray name;
        QString shown;
        QString typed;
        QByteArray stored;
    } cases[] = {
        {TTextEncoding::Cp1252, "J\xfcrgen", QStringLiteral("J\u00fcrgen"),
         QStringLiteral("\u00c9mile"), "\xc9mile"},
        {TTextEncoding::Cp1250, "\xa3ukasz", QStringLiteral("\u0141ukasz"),
         QStringLiteral("\u015awi\u0119ty"), "\x8cwi\xeaty"},
        {TTextEncoding::Cp1251, "\xc6\xf3\xea", QStringLiteral("\u0416\u0443\u043a"),
         QStringLiteral("\u042f\u043d"), "\xdf\xed"},
        {TTextEncoding::Utf8, "\xe7\x8e\x8b", QStringLiteral("\u738b"),
         QStringLiteral("\u0141\u0416"), "\xc5\x81\xd0\x96"},
        // Not UTF-8: shown as stand-ins that go back as the same bytes.
        {TTextEncoding::Utf8, "J\xfcrgen", QStringLiteral("J\uF7FCrgen"),
         QStringLiteral("J\uF7FCrgen!"), "J\xfcrgen!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // The encoding is set before the model is made and filled, so the name is sorted, shown
        // and stored under the same one. In the last case the byte 0xFC is not valid UTF-8 and is
        // shown as U+F7FC, which is 0xF700 plus the byte; that keeps it recognisable on the way
        // back.
        CurrentSettings().Change([&](TSettings& s) { s.Encoding = c.encoding; });
        TRosterModel roster;
        roster.Append(c.name);
        const QModelIndex at = roster.index(0, 0);
        EXPECT_EQ(at.data(Qt::DisplayRole).toString(), c.shown);
        // Feeds the model its own edit text, as a view does when an editor is closed without
        // typing. Were the byte lost in decoding, this would quietly turn the name into another
        // user's.
        ASSERT_TRUE(roster.setData(at, at.data(Qt::EditRole), Qt::EditRole));
        EXPECT_EQ(roster.At(0).name, c.name) << "an edit that changes nothing keeps the bytes";
        // The typed text must be encoded with the encoding in force: U+015A is stored as the
        // single byte 0x8C in Cp1250, while U+0141 takes the two bytes C5 81 in UTF-8.
        ASSERT_TRUE(roster.setData(at, c.typed, Qt::EditRole));
        EXPECT_EQ(roster.At(0).name, c.stored);
    }
}

// In UTF-8 two names that differ in a byte of a longer character are two users.
TEST(Roster, NamesInUtf8FoldOnlyAscii)
{
    const vorn::test::TSettingsGuard settings;
    CurrentSettings().Change([](TSettings& s) { s.Encoding = TTextEncoding::Utf8; });
    TRosterModel roster;
    roster.Append("\xc3\x8a"); // Ê
    roster.Append("J\xc3\xbcrgen");
    // The two letters are C3 8A and C3 9A. In code page 1252 the bytes 8A and 9A are the upper and
    // lower case of one letter, so folding byte by byte with that table would make these names
    // equal.
    EXPECT_EQ(roster.FindEntry("\xc3\x9a"), -1) << "Ú is not Ê";
    EXPECT_GE(roster.FindEntry("\xc3\x8a"), 0);
    // The ASCII letters around the two-byte character still fold. The row is left open, as only
    // the match matters here.
    EXPECT_GE(roster.FindEntry("j\xc3\xbcRGEN"), 0);
    // Window names are built from the normalised name, so equal results would put two users' chats
    // in one window.
    EXPECT_NE(NormalizedName("\xc3\x8a"), NormalizedName("\xc3\x9a")) << "a window each";
    TIgnoreListModel ignore;
    ignore.Append("\xc3\x8a");
    EXPECT_FALSE(ignore.IsIgnored("\xc3\x9a"));
    EXPECT_TRUE(ignore.IsIgnored("\xc3\x8a"));
}

// The rows are "john", "John", "johnny", lower case first, so "JOHN" fits rows 0 and 1 and gets 0.
// The whole name has to match: "johnn" is only the start of row 2 and gives -1.
TEST(Roster, FindEntryIgnoresCaseAndTakesTheFirst)
{
    TRosterModel roster;
    roster.Append("John");
    roster.Append("john");
    roster.Append("johnny");
    EXPECT_EQ(roster.FindEntry("JOHN"), 0);
    EXPECT_EQ(roster.FindEntry("johnn"), -1);
    EXPECT_EQ(roster.FindEntry("JOHNNY"), 2);
}

// ResetAll clears what is known about the users but leaves the entries and their names in place.
TEST(Roster, ResetAndRemove)
{
    TRosterModel roster;
    roster.Append("a");
    roster.Append("b");
    roster.Append("c");
    roster.SetPresence(1, TPresence::Away);
    roster.SetPlace(1, "v");
    roster.SetProgram(1, "v");
    roster.SetAwayMessage(1, "v");
    roster.SetDndMessage(1, "v");
    roster.ResetAll();
    EXPECT_EQ(roster.At(1).presence, TPresence::Unknown);
    EXPECT_EQ(roster.At(1).place, "unknown");
    EXPECT_TRUE(roster.At(1).dndMessage.isEmpty());
    // The rows may come unsorted and repeated, and they mean positions before the call. Removing
    // 2, 0 and 2 one after the other as given would look for a row 2 that is already gone.
    roster.Remove({2, 0, 2});
    EXPECT_EQ(roster.Names(), QList<QByteArray>{"b"});
}

TEST(Roster, InfoTipHasOnlyTheFilledParts)
{
    struct Case
    {
        QByteArray place, program, away, dnd, tip;
        // Has a default so that rows without a presence line can leave it out.
        QByteArray presence = {};
    };
    // The program, away and dnd parts bring their own line break in front, even with no place
    // before them: an away text alone gives "\n* away: brb". The presence line comes last and gets
    // a break only if something precedes it, so alone it is "* last seen today 09:15".
    const Case cases[] = {
        {"", "", "", "", ""},
        {"game: dota", "Warcraft III", "", "", "* game: dota\n* program: Warcraft III"},
        {"", "", "brb", "", "\n* away: brb"},
        {"channel: x", "", "", "busy", "* channel: x\n* dnd: busy"},
        {"p", "q", "r", "s", "* p\n* program: q\n* away: r\n* dnd: s"},
        {"channel: x", "", "", "", "* channel: x\n* online since 14:02", "online since 14:02"},
        {"", "", "", "", "* last seen today 09:15", "last seen today 09:15"},
        {"", "", "brb", "", "\n* away: brb\n* online since 14:02", "online since 14:02"},
    };
    for (const Case& c : cases) {
        TRosterEntry e;
        e.place = c.place;
        e.program = c.program;
        e.awayMessage = c.away;
        e.dndMessage = c.dnd;
        EXPECT_EQ(UserListInfoTip(e, c.presence), c.tip);
    }
}

// Letters become lower case and characters such as . - @ # and brackets become "_", while "!"
// stays. Different names can therefore meet: "a.b" and "A-B" both give "a_b" and so share their
// windows.
TEST(Names, NormalisedNameAndWindowNames)
{
    EXPECT_EQ(NormalizedName("Orc.Grunt-1"), "orc_grunt_1");
    EXPECT_EQ(ChatWindowName("Orc.Grunt-1"), "_orc_grunt_1ChatForm");
    EXPECT_EQ(StatsWindowName("john@northrend"), "_john_northrendStatsForm");
    EXPECT_EQ(NormalizedName("ab[cd]"), NormalizedName("AB(CD)"));
    EXPECT_EQ(NormalizedName("ab[cd]"), "ab_cd_");
    EXPECT_EQ(NormalizedName("a.b"), NormalizedName("A-B"));
    EXPECT_EQ(NormalizedName("#x@y"), "_x_y");
    EXPECT_EQ(NormalizedName("Under_Score!"), "under_score!");
    // Holds while a code page is in force, where 0xC4 and 0xE4 are two cases of one letter; under
    // UTF-8 only ASCII letters fold.
    EXPECT_EQ(NormalizedName("\xC4rger"), "\xE4rger"); // the code page's letters too
}

// The next state is worked out from the previous one, the number selected, the name and two flags.
// An "@" after the first character marks a war3 user, which decides between the war3 items and the
// other stats item.
TEST(UserMenuState, FollowsTheSelection)
{
    struct Case
    {
        const char* what;
        int count;
        QByteArray name;
        bool offline, anonymous;
        TUserMenuState expected;
    };
    // The expected states are built from this one and from each other, so an item not assigned
    // below is expected to keep its start value.
    const TUserMenuState start;
    TUserMenuState war3Online = start;
    war3Online.deleteEnabled = war3Online.renameEnabled = war3Online.ignoreEnabled = true;
    war3Online.presenceHistoryEnabled = true;
    war3Online.chatVisible = war3Online.statsVisible = true;
    war3Online.otherStatsVisible = false;
    TUserMenuState plainOnline = war3Online;
    plainOnline.war3ItemsVisible = false;
    plainOnline.otherStatsVisible = true;
    TUserMenuState anonymousOnline = plainOnline;
    anonymousOnline.chatVisible = false; // left as it was at start
    TUserMenuState offline = start;
    offline.deleteEnabled = offline.renameEnabled = offline.ignoreEnabled = true;
    offline.presenceHistoryEnabled = true; // the log is there offline too
    // With several selected only delete makes sense; rename, ignore and history need a single
    // user.
    TUserMenuState two = start;
    two.deleteEnabled = true;

    const Case cases[] = {
        {"war3 user online", 1, "john@northrend", false, false, war3Online},
        {"plain user online", 1, "john", false, false, plainOnline},
        {"leading @ counts as none", 1, "@john", false, false, plainOnline},
        {"anonymous leaves chat alone", 1, "john", false, true, anonymousOnline},
        {"offline hides chat and stats", 1, "john@northrend", true, false, offline},
        {"two selected", 2, "", false, false, two},
        {"none selected", 0, "", false, false, start},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextUserMenuState(start, c.count, c.name, c.offline, c.anonymous), c.expected)
            << c.what;
}

// Each result is the input of the next call, so the order of the steps matters: a value seen late
// may have been set several steps earlier.
TEST(UserMenuState, ItemsTheRulesLeaveAloneKeepTheirState)
{
    TUserMenuState s = NextUserMenuState({}, 1, "john@northrend", false, false);
    // Several selected: visibility stays, rename and ignore go off.
    s = NextUserMenuState(s, 3, "", false, false);
    EXPECT_TRUE(s.chatVisible);
    EXPECT_TRUE(s.war3ItemsVisible);
    EXPECT_FALSE(s.otherStatsVisible);
    EXPECT_FALSE(s.renameEnabled);
    EXPECT_TRUE(s.deleteEnabled);
    // Anonymous on: a chat item made visible before stays visible.
    s = NextUserMenuState(s, 1, "john", false, true);
    EXPECT_TRUE(s.chatVisible);
    // Offline: the Warcraft III items stay as they were.
    s = NextUserMenuState(s, 1, "x@y", true, false);
    // Still false from the plain "john" before, although "x@y" has an "@": for an offline user the
    // name does not touch these items.
    EXPECT_FALSE(s.war3ItemsVisible);
    EXPECT_FALSE(s.statsVisible);
}

// Matching ignores case but takes the whole name, so neither "Spam" nor "Spammer2" is caught by
// "Spammer". Duplicates are kept as rows of their own.
TEST(IgnoreList, SortedCaseInsensitiveWholeNameMatch)
{
    TIgnoreListModel list;
    list.Append("Spammer");
    list.Append("abc");
    list.Append("abc");
    EXPECT_EQ(list.Names(), (QList<QByteArray>{"abc", "abc", "Spammer"}));
    EXPECT_TRUE(list.IsIgnored("SPAMMER"));
    EXPECT_TRUE(list.IsIgnored("spammer"));
    EXPECT_FALSE(list.IsIgnored("Spammer2"));
    EXPECT_FALSE(list.IsIgnored("Spam"));
    list.Remove({0, 1, 2});
    EXPECT_EQ(list.Count(), 0);
    // Assign sorts what it is given, just as Append does, and an empty name is kept and comes
    // first.
    list.Assign({"z", "", "a"});
    EXPECT_EQ(list.Names(), (QList<QByteArray>{"", "a", "z"}));
}

// The part before the first "@" is the player and everything after it the gateway: "a@b@c" gives
// player "a" and gateway "b%40c". Escapes stand for the stored bytes, so 0xE9 becomes %E9 and not
// a UTF-8 pair. The ladder only changes the page name.
TEST(LadderProfileAddress, SplitsAtTheFirstAtAndEncodesBothParts)
{
    struct Case
    {
        QByteArray name;
        Ladder ladder;
        QByteArray address;
    };
    const Case cases[] = {
        {"john@northrend", Ladder::Roc,
         "http://www.battle.net/war3/ladder/"
         "war3-player-profile.aspx?Gateway=northrend&PlayerName=john"},
        {"john@northrend", Ladder::Tft,
         "http://www.battle.net/war3/ladder/"
         "w3xp-player-profile.aspx?Gateway=northrend&PlayerName=john"},
        {"a@b@c", Ladder::Roc,
         "http://www.battle.net/war3/ladder/war3-player-profile.aspx?Gateway=b%40c&PlayerName=a"},
        // A name cannot add keys, fragments or another host.
        {"x&Gateway=evil#frag@g w", Ladder::Roc,
         "http://www.battle.net/war3/ladder/war3-player-profile.aspx?Gateway=g%20w&PlayerName="
         "x%26Gateway%3Devil%23frag"},
        {"\xE9t\xE9@eu", Ladder::Roc,
         "http://www.battle.net/war3/ladder/"
         "war3-player-profile.aspx?Gateway=eu&PlayerName=%E9t%E9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LadderProfileAddress(c.name, c.ladder), c.address) << c.name.constData();
}

// Whatever a name holds, the page's query gives back its two parts byte for byte, as the only
// two keys, and nothing of it reaches the address's other parts.
TEST(LadderProfileAddress, NamesRoundTripThroughThePercentEncoding)
{
    // The name with NUL bytes is given its length, since a plain C string would end at the first
    // one. "50%@%zz%2" holds text that looks like broken escapes, so the percent sign itself has
    // to be encoded.
    const QByteArray names[] = {
        "a&b=c@d&e",
        "50%@%zz%2",
        "with space @ and+plus",
        "#frag@#",
        "\xE9t\xE9@\xFF\x80",
        QByteArray("n\0ul@g\0w", 9),
        "?q=1;x@/path",
        "@",
        "",
        "player@",
        "\\..\\@..%2F",
    };
    for (const QByteArray& name : names) {
        for (Ladder ladder : {Ladder::Roc, Ladder::Tft}) {
            const QByteArray address = LadderProfileAddress(name, ladder);
            // Strict mode makes QUrl reject a malformed address instead of repairing it, which
            // would hide an encoding mistake.
            const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
            ASSERT_TRUE(url.isValid()) << address.constData();
            EXPECT_EQ(url.host(), QStringLiteral("www.battle.net"));
            EXPECT_FALSE(url.hasFragment()) << address.constData();
            EXPECT_TRUE(url.path().startsWith(QStringLiteral("/war3/ladder/")));

            // Split by hand on the raw bytes: an unescaped "&" in a name would show up as a third
            // item.
            const QByteArray query = address.mid(address.indexOf('?') + 1);
            const QList<QByteArray> items = query.split('&');
            ASSERT_EQ(items.size(), 2) << address.constData();
            ASSERT_TRUE(items[0].startsWith("Gateway=") && items[1].startsWith("PlayerName="));
            // 8 and 11 are the lengths of "Gateway=" and "PlayerName=", which the check above has
            // confirmed.
            const QByteArray gateway = QByteArray::fromPercentEncoding(items[0].mid(8));
            const QByteArray player = QByteArray::fromPercentEncoding(items[1].mid(11));
            const qsizetype at = name.indexOf('@');
            // Without an "@" the whole name is the player and the gateway is empty; "player@"
            // gives an empty gateway as well.
            EXPECT_EQ(player, at < 0 ? name : name.left(at)) << address.constData();
            EXPECT_EQ(gateway, at < 0 ? QByteArray() : name.mid(at + 1)) << address.constData();
            // Decoding alone would not notice a byte left raw, as it passes through unchanged. The
            // cast in the message prints such a byte as 0 to 255, even where char is signed.
            for (const char c : query)
                EXPECT_TRUE(QByteArrayView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                           "0123456789-._~%=&")
                                .contains(c))
                    << "a raw byte in the query: " << int(static_cast<unsigned char>(c));
        }
    }
}
