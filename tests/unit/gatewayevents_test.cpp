/*
 * Checks how gateway lines about whispers and users become window, roster, tray and sound actions.
 * Two tables call the pure decision functions directly, facts in and steps out. The fixture then
 * runs whole events through a real roster and real tray notices, with hooks that record what would
 * reach the windows. Events build on one another within a test, because roster, windows and
 * recorded lists keep their contents until the fixture is destroyed. The settings are shared by
 * the whole process, so the fixture fills them before a test and resets them after it.
 */
#include "app/GatewayEvents.h"
#include "app/Roster.h"
#include "config/Settings.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

using W = TChatWindowState;

// Builds the expected steps from five flags in the order create, show, mark, notice, sound. `drop`
// keeps its default here, so the one row that needs it sets it by hand.
TWhisperSteps Steps(bool create, bool show, bool mark, bool notice, bool sound)
{
    TWhisperSteps s;
    s.createWindow = create;
    s.showWindow = show;
    s.markNewMessage = mark;
    s.trayNotice = notice;
    s.sound = sound;
    return s;
}

} // namespace

TEST(DecideWhisper, Table)
{
    struct Case
    {
        const char* what;
        TWhisperFacts facts; // received, ignored, watched, window, main shown, sounds
        TWhisperSteps steps;
    };
    // An ignored sender's row expects this flag and otherwise default steps, so a window or sound
    // decided alongside the drop would fail the comparison.
    TWhisperSteps drop;
    drop.drop = true;
    // Neighbouring rows mostly change one fact, which shows what each step depends on. The watched
    // user's first two rows differ only in the main window being shown, and only the tray notice
    // goes away; turning sounds off leaves mark and notice alone.
    const Case cases[] = {
        {"ignored and received: nothing", {true, true, true, W::None, false, true}, drop},
        {"an echo of our own to an ignored user still shows",
         {false, true, false, W::None, true, true},
         Steps(true, true, false, false, false)},
        {"a stranger's window is made and shown",
         {true, false, false, W::None, true, true},
         Steps(true, true, false, false, false)},
        {"a stranger's hidden window stays hidden",
         {true, false, false, W::Hidden, false, true},
         Steps(false, false, false, false, false)},
        {"a watched user's new window waits hidden, marked; main hidden: tray and sound",
         {true, false, true, W::None, false, true},
         Steps(true, false, true, true, true)},
        {"main window shown: no tray notice",
         {true, false, true, W::None, true, true},
         Steps(true, false, true, false, true)},
        {"sounds off",
         {true, false, true, W::Hidden, false, false},
         Steps(false, false, true, true, false)},
        {"a shown window: no mark",
         {true, false, true, W::Shown, false, true},
         Steps(false, false, false, true, true)},
        {"our own echo to a watched user: the mark only",
         {false, false, true, W::None, false, true},
         Steps(true, false, true, false, false)},
    };
    // The whole structure is compared, so a step set without being expected fails as surely as a
    // missing one.
    for (const Case& c : cases)
        EXPECT_EQ(DecideWhisper(c.facts), c.steps) << c.what;
}

TEST(DecideWhois, Table)
{
    // The two starting presences separate news from discovery: the same online reply gives a
    // notice after Offline but none after Unknown, where nothing says that the user has just
    // arrived.
    const TWhoisFields offline{TPresence::Offline, "offline", {}, {}, {}};
    const TWhoisFields unknown{TPresence::Unknown, "unknown", {}, {}, {}};
    const QByteArray online = "1018 INFO \"john is using X in the channel C.\"";
    const QByteArray gone = "1019 ERROR \"That user is not logged on.\"";
    struct Case
    {
        const char* what;
        // An empty entry stands for a user who is not in the roster; such a reply must lead to no
        // step at all.
        std::optional<TWhoisFields> entry;
        QByteArray line;
        bool sounds;
        bool fields, clear, notice, sound;
    };
    const Case cases[] = {
        {"not watched: nothing", std::nullopt, online, true, false, false, false, false},
        {"offline to online with sounds", offline, online, true, true, false, true, true},
        {"offline to online without", offline, online, false, true, false, true, false},
        {"unknown to online: no notice", unknown, online, true, true, false, false, false},
        {"not logged on ends the context", unknown, gone, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        const TWhoisSteps s = DecideWhois(c.entry, c.line, c.sounds);
        // This sees only whether fields were produced, not what they hold. The place is checked
        // once, after the loop.
        EXPECT_EQ(s.fields.has_value(), c.fields) << c.what;
        EXPECT_EQ(s.clearContextCommand, c.clear) << c.what;
        EXPECT_EQ(s.onlineNotice, c.notice) << c.what;
        EXPECT_EQ(s.sound, c.sound) << c.what;
    }
    // The text after "in the channel" loses its closing full stop and gets a prefix, so "channel
    // C." is stored as "channel: C".
    EXPECT_EQ(DecideWhois(offline, online, false).fields->place, "channel: C");
}

// The events applied without a window: the hooks record what reaches the windows.
class GatewayEvents : public ::testing::Test
{
protected:
    // The tip callback goes through `this` because `events` is declared after `notices` and filled
    // only at the end of the constructor body. Asking for the tip before then would use a pointer
    // that is not set.
    GatewayEvents() : notices([this] { return events->StatusTipText(); })
    {
        TGatewayEventsHooks h;
        // The `contains` test comes first because indexing a QHash inserts a missing key. Without
        // it, merely asking about a user would create a window entry and upset the checks on which
        // windows exist.
        h.chatWindow = [this](const QByteArray& u) {
            return windows.contains(u) ? windows[u] : W::None;
        };
        h.createChatWindow = [this](const QByteArray& u, bool show) {
            windows[u] = show ? W::Shown : W::Hidden;
        };
        h.appendWhisper = [this](const QByteArray& u, const QByteArray& speaker,
                                 const QByteArray& text,
                                 bool) { appended.append(u + ": " + speaker + " " + text); };
        h.ignored = [](const QByteArray& u) { return u == "spammer"; };
        // The main window counts as hidden throughout the fixture, which is the condition under
        // which a watched user's whisper also raises a tray notice.
        h.mainWindowShown = [] { return false; };
        h.showLoginState = [this](LoginState s) { shownStates.append(s); };
        h.showStats = [](const QByteArray&, TReplyContext&, TDialect) {};
        h.showError = [](const QString&) {};
        h.playSound = [this](TNoticeSound s) { sounds.append(s); };
        h.whisperNotDelivered = [this](const QByteArray& u, const QByteArray& text,
                                       const QByteArray& reason) {
            undelivered.append(u + ": " + text + " (" + reason + ")");
        };
        h.insertCommand = [this](const QByteArray& c) { inserted.append(c); };
        // The hooks are moved into the new object, so they must all be set before this line; later
        // changes to `h` would not reach it.
        events = std::make_unique<TGatewayEvents>(roster, notices, std::move(h));
        events->SetLogin(&login);
        // `User` supplies the speaker's name for our own echoed whispers, which is why the
        // stranger test expects "me" as the speaker. `Sounds` must be on for the sound list to
        // fill.
        TSettings s;
        s.Sounds = true;
        s.User = "me";
        CurrentSettings().Assign(s);
    }
    // Puts default settings back, so a later test in the same process does not inherit the name or
    // the sounds.
    ~GatewayEvents() override { CurrentSettings().Assign(TSettings{}); }

    TRosterModel roster;
    TTrayNotices notices;
    TLoginState login;
    std::unique_ptr<TGatewayEvents> events;
    QHash<QByteArray, TChatWindowState> windows;
    QList<QByteArray> appended;
    QList<LoginState> shownStates;
    QList<TNoticeSound> sounds;
    QList<QByteArray> undelivered; // user: text (reason)
    QList<QByteArray> inserted;
};

TEST_F(GatewayEvents, TheShownStateStaysForAStateWithoutALook)
{
    EXPECT_EQ(events->ShownLoginState(), LoginState::Offline);
    login.Set(LoginState::Away);
    events->ShowLoginState();
    EXPECT_EQ(notices.Hint(), "VORN: Away");
    login.Set(LoginState::None);
    events->ShowLoginState();
    EXPECT_EQ(events->ShownLoginState(), LoginState::Away);
    // The hook runs on both calls. The second, made while the login state is None, repeats Away
    // instead of passing None on.
    EXPECT_EQ(shownStates, (QList<LoginState>{LoginState::Away, LoginState::Away}));
    EXPECT_EQ(notices.Hint(), "VORN: Away");
    EXPECT_EQ(notices.Picture(), TTrayPicture::Program);
}

TEST_F(GatewayEvents, AWatchedUsersWhisperIsMarkedNoticedAndShownInItsWindow)
{
    roster.Append("john");
    // The ignored sender goes first, so the exact lists checked below also prove that this whisper
    // left no text and no sound.
    events->ShowWhisper("1004 WHISPER spammer 0010 \"buy\"");
    events->ShowWhisper("1004 WHISPER John 0010 \"hi\"");
    // The roster holds "john" and the line says "John": the entry is matched without regard to
    // case, while the window and the notice take the spelling of the line.
    EXPECT_EQ(windows.value("John"), W::Hidden);
    EXPECT_EQ(roster.At(0).presence, TPresence::NewMessage);
    EXPECT_EQ(notices.Hint(), "VORN: New message from John");
    EXPECT_EQ(notices.Picture(), TTrayPicture::Message);
    // A message notice does not time out, unlike the online notice, which starts the timer.
    EXPECT_FALSE(notices.TrayTimer().isActive());
    EXPECT_EQ(sounds, QList<TNoticeSound>{TNoticeSound::Message});
    EXPECT_EQ(appended, QList<QByteArray>{"John: John hi"});
    EXPECT_TRUE(events->NamesToPoll().isEmpty()) << "marked entries are not polled";

    // Code 1010 is our own whisper echoed back. The name in the line is the recipient, so it picks
    // the window, and the speaker comes from the settings.
    events->ShowWhisper("1010 WHISPER stranger 0010 \"yo\"");
    EXPECT_EQ(windows.value("stranger"), W::Shown);
    EXPECT_EQ(appended.last(), "stranger: me yo");
}

TEST_F(GatewayEvents, AnOnlineReplyPostsATimedNotice)
{
    roster.Append("john");
    roster.SetPresence(0, TPresence::Offline);
    TReplyContext context{"/whois", "JOHN"};
    events->InterpretWhois("1018 INFO \"john is using X in the channel C.\"", context,
                           TDialect::Classic);
    EXPECT_EQ(roster.At(0).presence, TPresence::Online);
    EXPECT_EQ(notices.Hint(), "VORN: User john is online");
    EXPECT_EQ(notices.Picture(), TTrayPicture::Users);
    EXPECT_TRUE(notices.TrayTimer().isActive());
    EXPECT_EQ(sounds, QList<TNoticeSound>{TNoticeSound::Online});
    // Calls the timer's handler directly rather than waiting. The hint then falls back to the
    // status tip, which says Offline because no other login state was shown.
    notices.TrayTimerTimer();
    EXPECT_EQ(notices.Hint(), "VORN: Offline");
}

// A failed whisper goes back to its window once, however many lines say so, and the presence it
// implies reaches the roster with PvPGN, whose reply names the user.
TEST_F(GatewayEvents, AnUndeliveredWhisperIsToldToItsWindowOnce)
{
    roster.Append("dave");
    roster.SetPresence(0, TPresence::Online);
    TReplyContext context{"/w", "dave are you there?"};
    events->InterpretWhois("1018 INFO \"dave is unavailable (busy now)\"", context,
                           TDialect::Pvpgn);
    // The window and the text both come from the pending command: the first word after "/w" is the
    // user and the rest is the message. The reason is the quoted part of the reply.
    EXPECT_EQ(undelivered,
              QList<QByteArray>{"dave: are you there? (dave is unavailable (busy now))"});
    EXPECT_EQ(roster.At(0).presence, TPresence::Dnd);
    EXPECT_EQ(roster.At(0).dndMessage, "busy now");
    // An emptied command marks the whisper as answered, and that is what keeps a second error line
    // from reporting it again.
    EXPECT_TRUE(context.command.isEmpty());

    undelivered.clear();
    context = {"/w", "dave hi"};
    for (const QByteArray line : {"1019 ERROR \"Your message quota has been exceeded!\"",
                                  "1019 ERROR \"You are sending commands to R too quickly and "
                                  "risk being disconnected for flooding. Please slow down.\""}) {
        // The reader routes by the context: once it is emptied the second line is no reply.
        if (!context.command.isEmpty())
            events->InterpretWhois(line, context, TDialect::Pvpgn);
    }
    EXPECT_EQ(undelivered, QList<QByteArray>{"dave: hi (Your message quota has been exceeded!)"});
    EXPECT_EQ(roster.At(0).presence, TPresence::Dnd) << "the flood says nothing of dave";

    undelivered.clear();
    context = {"/w", "dave hi"};
    events->InterpretWhois("1019 ERROR \"That user is not logged on.\"", context,
                           TDialect::Classic);
    EXPECT_EQ(undelivered, QList<QByteArray>{"dave: hi (That user is not logged on.)"});
    // The same error line now answers a "/whois", so the list must keep its single entry from the
    // whisper before.
    context = {"/whois", "dave"};
    events->InterpretWhois("1019 ERROR \"That user is not logged on.\"", context,
                           TDialect::Classic);
    EXPECT_EQ(undelivered.size(), 1) << "a whois is no whisper";
}

TEST_F(GatewayEvents, AWatchNoticeSetsThePresenceAndAsksForTheDetails)
{
    roster.Append("Erin");
    roster.SetPresence(0, TPresence::Offline);
    events->ShowWatchNotice(
        "1004 WHISPER erin 0010 \"Watched user erin has entered PvPGN Realm.\"");
    EXPECT_EQ(roster.At(0).presence, TPresence::Online);
    // The notice tells only that the user came, so a whois is queued for the details, written with
    // the roster's spelling "Erin" rather than the line's "erin".
    EXPECT_EQ(inserted, QList<QByteArray>{"/whois Erin"});
    EXPECT_EQ(notices.Hint(), "VORN: User Erin is online");
    EXPECT_EQ(sounds, QList<TNoticeSound>{TNoticeSound::Online});
    EXPECT_TRUE(windows.isEmpty());
    EXPECT_TRUE(appended.isEmpty());

    // The bare sentence, without the whisper wrapping, is accepted as a watch notice too.
    events->ShowWatchNotice("Watched user erin has left PvPGN Realm");
    EXPECT_EQ(roster.At(0).presence, TPresence::Offline);
    // Someone else's whisper in the same words is a whisper.
    events->ShowWatchNotice("1004 WHISPER mallory 0010 \"Watched user erin has entered X.\"");
    EXPECT_EQ(roster.At(0).presence, TPresence::Offline);
    EXPECT_EQ(appended, QList<QByteArray>{"mallory: mallory Watched user erin has entered X."});
}

TEST_F(GatewayEvents, TheStatusTipNamesTheNextTryWhileOneWaits)
{
    login.Set(LoginState::Offline);
    events->ShowLoginState();
    const QDateTime at(QDate(2027, 1, 2), QTime(20, 41, 7));
    events->ShowNextTry(at);
    EXPECT_EQ(notices.Hint(), "VORN: Offline (next try at 20:41:07)");
    // An empty time removes the addition, so the tip does not go on naming a try that is no longer
    // planned.
    events->ShowNextTry(std::nullopt);
    EXPECT_EQ(notices.Hint(), "VORN: Offline");
}
