// Incoming whispers and the Chat command on the main window.
#include "app/ui/MainUnit.h"
#include "app/ui/UserListView.h"
#include "config/Settings.h"
#include "config/Timing.h"
#include "conversations/ChatStamp.h"
#include "conversations/HistoryLog.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "conversations/ui/ConversationsMenu.h"
#include "conversations/ui/IgnoreUnit.h"
#include "formats/CodePage.h"
#include "gateway/Gateway.h"
#include "images/ui/ImageList.h"
#include "platform/IniFile.h"
#include "platform/ui/Sound.h"
#include "support/LoopbackGateway.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in QString's
// own namespace, which these macros open when Qt is built with one. Failed comparisons then show
// the text in quotes, as UTF-8.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Each test calls Start() itself, so it can first change timings or bring up a loopback server
// whose port it passes in. The program is given pointers to the tray and the ignore form, so it
// has to go before them. TearDown sees to that, and program is also declared after both.
class Whispers : public ::testing::Test
{
protected:
    // The settings start from a default TSettings and not from whatever is in force, so a test
    // depends on nothing but the four values set here. A failed ASSERT in SetUp keeps the test
    // body from running.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lock"))));
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("history"))));
        TSettings s;
        s.Anonymous = false;
        s.User = "Demo";
        s.Sounds = true;
        s.Gateway = "127.0.0.1";
        CurrentSettings().Assign(s);
    }
    // Runs even when a test left early on a failed ASSERT. form points into the program, so it is
    // cleared together with it.
    void TearDown() override
    {
        program.reset();
        form = nullptr;
    }
    void Start(quint16 port = kGatewayPort)
    {
        program = MakeTestProgram(dir.path(), &tray, port);
        form = &program->MainForm();
        ASSERT_TRUE(program->Create());
        form->SetIgnoreForm(&ignore);
    }
    // The selection is cleared first and the rows are then added one by one, so exactly the given
    // rows end up selected. An empty list leaves nothing selected.
    void Select(const QList<int>& rows) const
    {
        QItemSelectionModel* sel = form->UserList()->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(form->UserList()->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Null when the user has no window. Together with Waiting() this tells the two states of a
    // conversation apart: a window, or data still without one. The tests look names up in another
    // letter case than the line used, and expect a match.
    TChatForm* Chat(const QByteArray& user) const { return form->ChatWindows().Find(user); }
    const TConversation* Waiting(const QByteArray& user) const
    {
        return form->ChatWindows().Waiting(user);
    }
    // The index from FindEntry goes straight into At, so the name must be on the roster.
    TPresence Icon(const QByteArray& name) const
    {
        return form->Roster().At(form->Roster().FindEntry(name)).presence;
    }
    // Tips the tray got since the last look.
    QList<QString> Notices()
    {
        QList<QString> out;
        // Other status tips are passed over here but still count as looked at. With three tips and
        // seenTips at 1, the last two are examined and seenTips becomes 3, so a second call
        // returns nothing until another tip comes.
        for (const QString& tip : tray.tips.mid(seenTips))
            if (tip.startsWith(QStringLiteral("VORN: New message")))
                out.append(tip);
        seenTips = int(tray.tips.size());
        return out;
    }
    // Returns the blocks after the first two, which belong to the conversation's header. Each
    // whisper then adds two blocks, a line with speaker and time and a line with the text, so n
    // whispers give 2n entries: even indexes are speaker lines, odd ones texts.
    static QStringList Texts(TChatForm* w)
    {
        QStringList out;
        const QTextDocument* doc = w->ChatMemo()->document();
        for (QTextBlock b = doc->begin().next().next(); b.isValid(); b = b.next())
            out << b.text();
        return out;
    }

    // Declared first so that it is destroyed last, once the program and the other members are
    // gone.
    const TSettingsGuard settingsGuard;
    QList<QString> sounds;
    // The lambda appends to sounds, so that list is declared before this guard and outlives it.
    // Each request is recorded by its path, in order.
    const THandlerGuard<SoundHandler> sound{
        SetSoundHandler, [this](const QString& path, bool) { sounds.append(path); }};
    QTemporaryDir dir;
    RecordingTray tray;
    TIgnoreForm ignore;
    MessageRecorder messages;
    std::unique_ptr<TProgram> program;
    TMainForm* form = nullptr;
    // Index into tray.tips of the first tip Notices() has not yet looked at.
    int seenTips = 0;
};

// Cuts a speaker line at its first " (", so "new5 (" followed by a time and ")" gives "new5".
// Without that mark indexOf returns -1, and left(-1) returns the whole line.
QString Speaker(const QString& line)
{
    return line.left(line.indexOf(QStringLiteral(" (")));
}

} // namespace

TEST_F(Whispers, AnIgnoredSenderInAnyLetterCaseLeavesNoTrace)
{
    Start();
    // The roster, the ignore list and the line each spell the name differently, so a comparison of
    // exact bytes would let the whisper through.
    form->AddEntry("Spammer");
    ignore.Append("spammer");
    program->Events().ShowWhisper("1004 WHISPER SPAMMER 0010 \"buy gold\"");
    EXPECT_EQ(Chat("SPAMMER"), nullptr);
    EXPECT_EQ(Waiting("SPAMMER"), nullptr);
    // Unknown is what the entry had before, so the whisper did not set the NewMessage mark.
    EXPECT_EQ(Icon("Spammer"), TPresence::Unknown);
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(Notices().isEmpty());

    // Our own whisper to that user is shown like any other.
    program->Events().ShowWhisper("1010 WHISPER Spammer 0010 \"stop it\"");
    // In a 1010 line the name is the one we whispered to, so the ignore list, which still holds
    // that user, must not swallow it.
    ASSERT_NE(Waiting("spammer"), nullptr);
    TChatForm* w = form->ChatWindows().Open("spammer");
    EXPECT_EQ(Texts(w).last(), "stop it");
    delete w;
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(Whispers, ARosterUserWithoutAWindowGetsAWaitingConversationAndTheMark)
{
    Start();
    form->AddEntry("Mr.Anderson");
    form->hide();
    // The roster has "Mr.Anderson" and the line "mr.anderson". The entry must still be found,
    // while the conversation, the notice and later the window title keep the line's spelling.
    program->Events().ShowWhisper("1004 WHISPER mr.anderson 0010 \"knock knock\"");
    EXPECT_EQ(Chat("Mr.Anderson"), nullptr) << "no window until it is shown";
    const TConversation* waiting = Waiting("Mr.Anderson");
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->user, "mr.anderson") << "the line's letter case";
    EXPECT_FALSE(waiting->listed) << "the Chat command shows it";
    EXPECT_EQ(Icon("Mr.Anderson"), TPresence::NewMessage);
    EXPECT_EQ(Notices(), QList<QString>{"VORN: New message from mr.anderson"});
    EXPECT_EQ(tray.tips.size(), seenTips);
    EXPECT_EQ(program->TrayImage(), 13);
    EXPECT_FALSE(program->Notices().TrayTimer().isActive())
        << "the notice stays until the next status tip";
    EXPECT_EQ(sounds, QList<QString>{"sounds/message.wav"});
    EXPECT_EQ(program->Events().NamesToPoll(), QList<QByteArray>{})
        << "marked entries are not polled";

    // The Chat command makes the window from it and shows it; then no more marks.
    Select({0});
    form->ChatButtonClick();
    TChatForm* w = Chat("mr.anderson");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Waiting("mr.anderson"), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ChatUser(), "mr.anderson");
    EXPECT_EQ(w->windowTitle(), "Chat: mr.anderson");
    const QStringList texts = Texts(w);
    // Two blocks for one whisper: making the window moves the waiting text over once, neither
    // losing nor doubling it.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(Speaker(texts[0]), "mr.anderson");
    EXPECT_EQ(texts[1], "knock knock");
    // The presence is set by hand to something other than NewMessage, so that a mark wrongly set
    // by the next whisper would show.
    form->Roster().SetPresence(0, TPresence::Online);
    CurrentSettings().Change([](TSettings& s) { s.Sounds = false; });
    program->Events().ShowWhisper("1004 WHISPER Mr.Anderson 0010 \"still there?\"");
    EXPECT_EQ(Icon("Mr.Anderson"), TPresence::Online);
    EXPECT_EQ(Notices(), QList<QString>{"VORN: New message from Mr.Anderson"})
        << "the main window is still hidden";
    EXPECT_EQ(sounds.size(), 1) << "sounds off";
    // Two whispers with two blocks each. The second went into the same window although its letter
    // case differs.
    EXPECT_EQ(Texts(w).size(), 4);
    delete w;
}

TEST_F(Whispers, TheTrayNoticeWaitsForAHiddenMainWindow)
{
    Start();
    form->AddEntry("john");
    // With the main window visible the tray tip is left out, but the roster mark and the sound
    // still come, because john has no chat window that could show the whisper.
    form->show();
    program->Events().ShowWhisper("1004 WHISPER john 0010 \"hi\"");
    EXPECT_TRUE(Notices().isEmpty());
    EXPECT_EQ(Icon("john"), TPresence::NewMessage) << "the window is still hidden";
    EXPECT_EQ(sounds.size(), 1);
}

TEST_F(Whispers, ASenderOutsideTheRosterOpensAVisibleWindow)
{
    Start();
    form->AddEntry("john");
    form->hide();
    // The text runs from the first quote to the last one on the line, so the inner quotes belong
    // to it and the window shows hello? "anyone". A parser that stopped at the second quote would
    // cut it to "hello? ".
    program->Events().ShowWhisper("1004 WHISPER Stranger 0010 \"hello? \"anyone\"\"");
    TChatForm* w = Chat("stranger");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The window that opens is the signal here, so neither sound nor tray notice comes, even with
    // the main window hidden.
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(Notices().isEmpty());
    EXPECT_EQ(Icon("john"), TPresence::Unknown);
    EXPECT_EQ(Texts(w).last(), "hello? \"anyone\"");
    delete w;
}

TEST_F(Whispers, ASentWhisperSpeaksWithTheAccountNameAndStaysQuiet)
{
    Start();
    form->AddEntry("john");
    form->hide();
    // The text looks like markup on purpose: the window must show the tags and the entity letter
    // by letter instead of rendering them.
    program->Events().ShowWhisper("1010 WHISPER John 0010 \"<b>hi</b> &amp;\"");
    EXPECT_EQ(Chat("john"), nullptr);
    ASSERT_NE(Waiting("john"), nullptr);
    // A sent whisper also leaves a waiting conversation and marks the entry. What sets it apart
    // from a received one is the missing sound and notice.
    EXPECT_EQ(Icon("john"), TPresence::NewMessage);
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(Notices().isEmpty());
    // Open() makes the window from the waiting conversation without showing it; the Chat command
    // does both.
    TChatForm* w = form->ChatWindows().Open("john");
    EXPECT_FALSE(w->isVisible());
    const QStringList texts = Texts(w);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(Speaker(texts[0]), "Demo") << "the settings' account name, not the gateway's form";
    EXPECT_EQ(texts[1], "<b>hi</b> &amp;");
    // The last block holds the whisper's text, and its first fragment carries the colour that
    // marks sent text.
    const QTextBlock text = w->ChatMemo()->document()->lastBlock();
    EXPECT_EQ(text.begin().fragment().charFormat().foreground().color(), kChatSentColour);
    delete w;
}

TEST_F(Whispers, NamesThatNormaliseAlikeShareTheFirstWindow)
{
    Start();
    // The three names differ in letter case and in '.', '-' and '_', yet count as one user. The
    // window keeps the first spelling, while each received whisper's speaker line keeps the
    // spelling of its own line.
    program->Events().ShowWhisper("1004 WHISPER Zer0.Cool 0010 \"one\"");
    program->Events().ShowWhisper("1004 WHISPER ZER0-COOL 0010 \"two\"");
    program->Events().ShowWhisper("1010 WHISPER zer0_cool 0010 \"three\"");
    ASSERT_EQ(form->ChatWindows().Windows().size(), 1);
    TChatForm* w = Chat("zer0.cool");
    EXPECT_EQ(w->ChatUser(), "Zer0.Cool");
    const QStringList texts = Texts(w);
    // Three whispers with two blocks each: index 2 is the second one's speaker line and index 5
    // the third one's text.
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(Speaker(texts[2]), "ZER0-COOL");
    EXPECT_EQ(texts[5], "three");
    delete w;
}

// A burst from names outside the roster: a handful of windows open, the others wait in the tray's
// and the Program menu's list with their counts, and choosing one shows what came, as it came.
TEST_F(Whispers, ABurstFromNewNamesOpensAHandfulAndListsTheRest)
{
    Start();
    form->hide();
    TChatWindows& chats = form->ChatWindows();
    const auto name = [](int i) { return "new" + QByteArray::number(i); };
    for (int i = 0; i < 10; ++i) {
        // Name i sends i % 3 + 1 whispers: new0 one, new1 two, new2 three, new3 one again, and so
        // on to new9. The differing numbers make the counts in the menu worth checking.
        for (int k = 0; k <= i % 3; ++k)
            program->Events().ShowWhisper("1004 WHISPER " + name(i) + " 0010 \"line " +
                                          QByteArray::number(k) + "\"");
    }
    // The limit is read from the timings, but the item list expected below begins with new3, so it
    // holds for a limit of 3: new0 to new2 get windows and the other seven wait.
    const int handful = Timings().autoOpenCount;
    ASSERT_EQ(chats.Windows().size(), handful);
    for (int i = 0; i < handful; ++i) {
        ASSERT_NE(Chat(name(i)), nullptr) << i;
        EXPECT_TRUE(Chat(name(i))->isVisible()) << i;
        EXPECT_EQ(Texts(Chat(name(i))).size(), 2 * (i % 3 + 1)) << i;
    }
    EXPECT_EQ(chats.ListedCount(), 10 - handful);
    EXPECT_EQ(Chat(name(handful)), nullptr) << "no widget for those that wait";

    // The same list hangs in two places. The tray's is found by its object name, the other as the
    // submenu of the Program menu's first action.
    QMenu* trayList =
        form->TrayMenu()->findChild<QMenu*>(QStringLiteral("TrayNewConversationsMenu"));
    QMenu* program_ = form->findChild<QMenu*>(QStringLiteral("ProgramMenu"));
    ASSERT_NE(trayList, nullptr);
    ASSERT_NE(program_, nullptr);
    QMenu* programList = program_->actions().constFirst()->menu();
    ASSERT_NE(programList, nullptr);
    for (QMenu* list : {trayList, programList}) {
        // Visibility and title are checked before aboutToShow is emitted, so they have to be right
        // without the menu having been opened.
        EXPECT_TRUE(list->menuAction()->isVisible());
        EXPECT_EQ(list->title(), QStringLiteral("New conversations (%1)").arg(10 - handful));
        // Emitting the signal does what opening the menu would do, without a popup on screen. The
        // items are read after it, here and in the later checks.
        emit list->aboutToShow();
        QStringList items;
        for (const QAction* a : list->actions())
            items.append(a->text());
        EXPECT_EQ(items, (QStringList{"new3 (1)", "new4 (2)", "new5 (3)", "new6 (1)", "new7 (2)",
                                      "new8 (3)", "new9 (1)"}));
    }

    // Choosing one shows its window with the whispers in order, stamped when they came.
    const TConversation waiting = *chats.Waiting("new5");
    ASSERT_EQ(waiting.entries.size(), 3);
    emit trayList->aboutToShow();
    // The items are new3, new4, new5, so index 2 is new5, which has three whispers waiting.
    trayList->actions().at(2)->trigger();
    TChatForm* w = Chat("new5");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(chats.Waiting("new5"), nullptr);
    EXPECT_EQ(trayList->title(), QStringLiteral("New conversations (%1)").arg(9 - handful));
    const QChar separator = TimeSeparator(QLocale::system());
    EXPECT_EQ(w->ChatMemo()->document()->firstBlock().text(),
              ConversationHeader(ChatStamp(waiting.openedAt, separator)));
    QStringList expected;
    for (const TConversationEntry& e : waiting.entries)
        expected << QStringLiteral("new5 (") + ChatStamp(e.at, separator) + QLatin1Char(')')
                 << ToDisplay(e.text);
    EXPECT_EQ(Texts(w), expected);
    EXPECT_EQ(expected[5], "line 2");
    // Its next whisper goes to the window.
    program->Events().ShowWhisper("1004 WHISPER new5 0010 \"more\"");
    EXPECT_EQ(Texts(w).last(), "more");

    // Thousands waiting make a few hundred items and a count of the rest.
    for (int i = 10; i < 10 + TConversationsMenu::kItems; ++i)
        program->Events().ShowWhisper("1004 WHISPER " + name(i) + " 0010 \"hi\"");
    // With a limit of 3, six names were left after new5 was opened, so six more than kItems are
    // waiting. The menu shows kItems of them and a last line reading "… and 6 more".
    const int listed = 9 - handful + TConversationsMenu::kItems;
    EXPECT_EQ(chats.ListedCount(), listed);
    EXPECT_EQ(chats.Windows().size(), handful + 1);
    emit trayList->aboutToShow();
    const QList<QAction*> items = trayList->actions();
    ASSERT_EQ(items.size(), TConversationsMenu::kItems + 1);
    EXPECT_EQ(items.last()->text(),
              QStringLiteral("… and %1 more").arg(listed - TConversationsMenu::kItems));
    // The last line merely tells a number and stands for no conversation, so it cannot be chosen.
    EXPECT_FALSE(items.last()->isEnabled());

    // The program's end: nothing waits any more, and the list goes.
    chats.DestroyAll();
    EXPECT_FALSE(trayList->menuAction()->isVisible());
}

TEST_F(Whispers, GarbledLinesAreIgnored)
{
    Start();
    // One line ends right after the command, one has neither the number nor a closing quote, and
    // one has no quotes round its text. Each is dropped without a window or a sound.
    for (const QByteArray& line : {QByteArray("1004 WHISPER"), QByteArray("1004 WHISPER x \"y"),
                                   QByteArray("1010 WHISPER abc 0010 no text")})
        program->Events().ShowWhisper(line);
    EXPECT_TRUE(form->ChatWindows().Windows().isEmpty());
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(Whispers, ChatOpensOneWindowPerNameAndNeedsAnAccount)
{
    Start();
    form->AddEntry("john");
    form->AddEntry("JOHN");
    form->AddEntry("mary");
    // Rows are looked up by exact bytes instead of being assumed from the order of adding, since
    // "john" and "JOHN" are separate entries here and the test needs to tell them apart.
    const QList<QByteArray> names = form->Roster().Names();
    const int lower = int(names.indexOf("john"));
    const int upper = int(names.indexOf("JOHN"));
    const int mary = int(names.indexOf("mary"));
    Select({lower});
    QAction* chat = form->findChild<QAction*>(QStringLiteral("ChatButton"));
    chat->trigger();
    TChatForm* w = Chat("john");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Chat: john");
    // Chat is triggered again for the same entry and then for "JOHN". Both must come back to the
    // existing window instead of making a second one.
    chat->trigger();
    Select({upper});
    chat->trigger();
    EXPECT_EQ(form->ChatWindows().Windows().size(), 1);
    EXPECT_EQ(w->ChatUser(), "john") << "the window keeps the name it was created with";
    // Two blocks are the header alone, so the repeated Chat commands did not write it again.
    EXPECT_EQ(w->ChatMemo()->document()->blockCount(), 2) << "one header";

    Select({lower, mary});
    chat->trigger();
    EXPECT_EQ(Chat("mary"), nullptr) << "two entries selected";

    // Enter on the list and a double click are the Chat command too.
    Select({mary});
    QTest::keyClick(form->UserList(), Qt::Key_Return);
    ASSERT_NE(Chat("mary"), nullptr);
    // The window is deleted so that the double click below has to make a new one to pass.
    delete Chat("mary");
    emit form->UserList()->doubleClicked(form->UserList()->model()->index(mary, 0));
    ASSERT_NE(Chat("mary"), nullptr);
    delete Chat("mary");

    // mary is still the one selected row, so if no window appears now, the anonymous setting is
    // the reason and not the selection.
    CurrentSettings().Change([](TSettings& s) { s.Anonymous = true; });
    chat->trigger();
    EXPECT_EQ(Chat("mary"), nullptr) << "anonymous access has no chat";
    delete w;
}

TEST_F(Whispers, AChatWindowWorksOnTheProgramsQueueAndRoster)
{
    Start();
    // The window is made while offline and the state changes afterwards, so sending has to go by
    // the login state at that moment and not by the one at the window's creation.
    form->Login().Set(LoginState::Offline);
    form->AddEntry("john");
    Select({0});
    form->ChatButtonClick();
    TChatForm* w = Chat("john");
    ASSERT_NE(w, nullptr);

    form->Login().Set(LoginState::Online);
    // Queued before the whisper, to show that the whisper is put in front of it. The é and € typed
    // below leave as the single bytes E9 and 80.
    form->CommandQueue().AppendCommand("/whois john", CommandKind::Program);
    w->MsgEdit()->setText(QStringLiteral("hi \u00e9\u20ac"));
    w->SendButtonClick();
    ASSERT_EQ(form->CommandQueue().Count(), 2);
    EXPECT_EQ(form->CommandQueue().At(0).text, "/w john hi \xe9\x80") << "at the head, as bytes";
    EXPECT_EQ(form->CommandQueue().At(0).kind, CommandKind::Program);

    // The button adds a second "john" to the roster and puts a /whois for it ahead of the whisper.
    // The queue then holds three commands, the number the last check of this test expects.
    w->findChild<QAction*>(QStringLiteral("AddUserButton"))->trigger();
    EXPECT_EQ(form->Roster().Names(), (QList<QByteArray>{"john", "john"}));
    EXPECT_EQ(form->CommandQueue().At(0).text, "/whois john");
    w->findChild<QAction*>(QStringLiteral("IgnoreButton"))->trigger();
    EXPECT_TRUE(ignore.IsIgnored("JOHN"));

    // Characters the code page cannot carry: nothing leaves, the window says which, the text
    // stays.
    const QString uncarried = QStringLiteral("\u0141\u00f3d\u017a \u263a \u4f60\u597d");
    const int queued = form->CommandQueue().Count();
    w->MsgEdit()->setText(uncarried);
    w->SendButtonClick();
    EXPECT_EQ(form->CommandQueue().Count(), queued) << "nothing queued";
    EXPECT_EQ(w->MsgEdit()->text(), uncarried);
    EXPECT_EQ(w->ChatMemo()->document()->lastBlock().text(),
              QStringLiteral("Not sent: these characters cannot be sent: "
                             "\u0141\u017a\u263a\u4f60\u597d"));

    // Offline, the queue stays at three commands and the window says why nothing was sent.
    form->Login().Set(LoginState::Offline);
    w->MsgEdit()->setText(QStringLiteral("later"));
    w->SendButtonClick();
    EXPECT_EQ(form->CommandQueue().Count(), 3);
    EXPECT_EQ(w->ChatMemo()->document()->lastBlock().text(), "Not connected!");
    delete w;
}

// Exit writes every conversation first: a window's, and one a watched user's whisper left
// waiting unseen, then the windows go.
TEST_F(Whispers, ExitWritesEveryConversationBeforeTheWindowsGo)
{
    Start();
    form->LoadEntry("watched");
    program->Events().ShowWhisper("1004 WHISPER stranger 0010 \"seen\"");
    program->Events().ShowWhisper("1004 WHISPER watched 0010 \"never seen\"");
    ASSERT_NE(Chat("stranger"), nullptr);
    // QPointer turns null when its object is deleted, so the window's end can be checked without
    // touching a dangling pointer.
    QPointer<TChatForm> w = Chat("stranger");
    form->Exit();
    EXPECT_TRUE(w.isNull());
    const QString history = dir.filePath(QStringLiteral("history"));
    // stranger had a window and watched was still waiting as data, so both ways of keeping a
    // conversation must reach a history file.
    for (const char* user : {"stranger", "watched"}) {
        QFile log(HistoryFilePath(history, user));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << user;
        EXPECT_TRUE(log.readAll().contains(qstrcmp(user, "stranger") == 0 ? "seen" : "never seen"))
            << user;
    }
}

// Through the real receive loop: the gateway's lines reach the window as the program reads them.
TEST_F(Whispers, TheReceiveLoopShowsEachNewLineOnce)
{
    LoopbackGateway server;
    Start(server.Port());
    form->Gateway().Start();
    ASSERT_TRUE(SpinUntil([&] { return server.ClientConnected(); }));
    server.SendLine("2010 NAME Demo");
    // The NAME line is what turns the state to Online; whispers are sent after that.
    ASSERT_TRUE(SpinUntil([&] { return form->Login().Get() == LoginState::Online; }));

    const QByteArray line = "1004 WHISPER Stranger 0010 \"<i>twice</i>\"";
    server.SendLine(line);
    server.SendLine(line); // the loop drops a line equal to the one before it
    server.SendLine("1010 WHISPER Stranger 0010 \"got it\"");
    server.SendLine(line);
    // Lines are handled in order: once the last one shows, the others have been handled.
    server.SendLine("1004 WHISPER Last 0010 \"done\"");
    ASSERT_TRUE(SpinUntil([&] { return Chat("last") != nullptr; }));
    const QStringList texts = Texts(Chat("stranger"));
    // Four lines were sent for Stranger and three are shown: the first, "got it", and the first
    // one's text again. The last is kept because the line before it differs, so a repeat is
    // dropped only when it follows directly.
    EXPECT_EQ(texts.size(), 6);
    EXPECT_EQ(texts[1], "<i>twice</i>");
    EXPECT_EQ(texts[3], "got it");
    EXPECT_EQ(texts[5], "<i>twice</i>");
    delete Chat("stranger");
    delete Chat("last");
}

// The text encoding in force turns the gateway's bytes into the letters a window shows and the
// letters typed into the bytes that leave; names stay the gateway's bytes.
TEST_F(Whispers, EachTextEncodingReachesTheGatewayAndTheWindowAsItsOwnBytes)
{
    TTimings fast = Timings();
    fast.pacingScale = 0.01;
    fast.autoOpenCount = 10; // a window for each case
    // Lives to the end of the test, since windows are opened and whispers sent in every round of
    // the loop.
    const TTimingsGuard timings(fast);
    LoopbackGateway server;
    Start(server.Port());
    form->Gateway().Start();
    ASSERT_TRUE(SpinUntil([&] { return server.ClientConnected(); }));
    server.SendLine("2010 NAME Demo");
    ASSERT_TRUE(SpinUntil([&] { return form->Login().Get() == LoginState::Online; }));

    const struct
    {
        // Each case runs both ways under one encoding: the received bytes must show as the shown
        // text, and the typed text must leave as the sent bytes. sender and title are one name, as
        // bytes and as letters.
        TTextEncoding encoding;
        QByteArray sender;
        QString title;
        QByteArray received;
        // In the UTF-8 case the closing byte E9 is not valid UTF-8 by itself and shows as U+F7E9
        // instead of spoiling the text before it.
        QString shown;
        QString typed;
        // A literal is split where a letter after a hex escape would count as one more digit:
        // "\xf3d" would be read as a single escape, so the d starts a new literal.
        QByteArray sent;
    } cases[] = {
        {TTextEncoding::Cp1252, "Western", QStringLiteral("Western"), "caf\xe9 \x80",
         QStringLiteral("caf\u00e9 \u20ac"), QStringLiteral("d\u00e9j\u00e0 \u2013"),
         "d\xe9j\xe0 \x96"},
        {TTextEncoding::Cp1250, "\xa3ukasz", QStringLiteral("\u0141ukasz"),
         "Za\xbf\xf3\xb3\xe6 g\xea\x9c"
         "l\xb9",
         QStringLiteral("Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105"),
         QStringLiteral("\u0141\u00f3d\u017a"),
         "\xa3\xf3"
         "d\x9f"},
        {TTextEncoding::Cp1251, "\xc6\xf3\xea", QStringLiteral("\u0416\u0443\u043a"),
         "\xcf\xf0\xe8\xe2\xe5\xf2", QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442"),
         QStringLiteral("\u044f \u0416"), "\xff \xc6"},
        {TTextEncoding::Utf8, "\xe7\x8e\x8b", QStringLiteral("\u738b"),
         "\xc5\x81\xd0\x96 \xe4\xb8\xad \xf0\x9f\x98\x80 caf\xe9",
         QStringLiteral("\u0141\u0416 \u4e2d \U0001F600 caf\uF7E9"),
         QStringLiteral("\u4f60\u597d \u0141 \U0001F600"),
         "\xe4\xbd\xa0\xe5\xa5\xbd \xc5\x81 \xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The encoding changes while the connection is up, so it has to take effect with the next
        // line and not at the next login.
        CurrentSettings().Change([&](TSettings& s) { s.Encoding = c.encoding; });
        server.SendLine("1004 WHISPER " + c.sender + " 0010 \"" + c.received + "\"");
        ASSERT_TRUE(SpinUntil([&] { return Chat(c.sender) != nullptr; }));
        TChatForm* w = Chat(c.sender);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Chat: ") + c.title);
        const QStringList texts = Texts(w);
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(Speaker(texts[0]), c.title);
        EXPECT_EQ(texts[1], c.shown);

        w->MsgEdit()->setText(c.typed);
        w->SendButtonClick();
        // A refused text would stay in the edit field, so an empty one means the whisper was
        // accepted.
        EXPECT_TRUE(w->MsgEdit()->text().isEmpty()) << "sent, not refused";
        const QByteArray line = "/w " + c.sender + ' ' + c.sent;
        EXPECT_TRUE(SpinUntil([&] { return server.LineTexts().contains(line); }))
            << QByteArray(line.toHex(' ')).toStdString();
        delete w;
    }
}

// The tray's picture of an unread whisper outlasts the online notices that come after it and goes
// when the person looks at that window.
TEST_F(Whispers, AnUnreadWhisperKeepsTheTrayPictureUntilItsWindowIsActivated)
{
    TTimings t;
    t.trayNoticeMs = 50;
    {
        // The guard covers Start() alone, so the short notice time has to be picked up while the
        // program starts; it is not in force for the rest of the test.
        const TTimingsGuard shortTray(t);
        Start();
    }
    // Checks both the number the program holds and the icon that last reached the tray. QIcon has
    // no equality operator, so the icons are compared by cacheKey.
    const auto shows = [&](int image) {
        return program->TrayImage() == image && !tray.icons.isEmpty() &&
               tray.icons.last() == ImageIcon(image).cacheKey();
    };
    form->AddEntry("Neo");
    form->AddEntry("Trinity");
    form->AddEntry("Morpheus");
    // Both start as Offline, so that the whois answers below bring them online and raise a notice.
    for (const QByteArray user : {"Trinity", "Morpheus"})
        form->Roster().SetPresence(form->Roster().FindEntry(user), TPresence::Offline);
    form->hide();
    program->Events().ShowLoginState();
    EXPECT_TRUE(shows(kImgTrayOffline));

    // A window that exists but is hidden does not make a whisper read, so the message picture must
    // still appear.
    TChatForm* w = form->ChatWindows().Open("neo");
    ASSERT_FALSE(w->isVisible());
    program->Events().ShowWhisper("1004 WHISPER Neo 0010 \"follow the white rabbit\"");
    EXPECT_TRUE(shows(kImgMessage));
    EXPECT_EQ(Notices(), QList<QString>{"VORN: New message from Neo"});

    for (const QByteArray user : {"trinity", "morpheus"}) {
        TReplyContext context{"/whois", user};
        program->Events().InterpretWhois("1018 INFO \"" + user + " is using X in the channel C.\"",
                                         context, TDialect::Classic);
        // The online notice puts its own picture up for the notice time. When the timer stops, the
        // tip falls back to the login state but the picture to the unread message, and this must
        // hold for the second notice as well.
        EXPECT_TRUE(shows(kImgUsers)) << user.constData();
        ASSERT_TRUE(SpinUntil([&] { return !program->Notices().TrayTimer().isActive(); }));
        EXPECT_EQ(tray.tips.last(), "VORN: Offline");
        EXPECT_TRUE(shows(kImgMessage)) << "after " << user.constData() << "'s notice";
    }

    // Shown by the Chat command, the window is activated, and with that the whisper is read.
    Select({form->Roster().FindEntry("Neo")});
    form->ChatButtonClick();
    // Activation is what counts as reading, and the window system may deliver it late, so the test
    // waits for it before checking the tray.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_TRUE(shows(kImgTrayOffline));
    delete w;
}

// Which whispers leave something unread, and what makes them read.
TEST_F(Whispers, AWhisperIsReadInTheActiveWindowOrOnceItsWindowClosesOrIsActivated)
{
    Start();
    form->AddEntry("Neo");
    form->hide();
    program->Events().ShowLoginState();
    // The picture the tray falls back to whenever nothing is unread; every later check compares
    // with this or with kImgMessage.
    const int presence = kImgTrayOffline;

    // Into the active window: seen as it comes, though the tip tells of it.
    TChatForm* active = form->ChatWindows().Open("neo");
    active->show();
    active->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(active));
    program->Events().ShowWhisper("1004 WHISPER Neo 0010 \"here\"");
    EXPECT_EQ(Notices(), QList<QString>{"VORN: New message from Neo"});
    EXPECT_EQ(program->TrayImage(), presence);
    // Our own whisper is nothing to read.
    program->Events().ShowWhisper("1010 WHISPER Neo 0010 \"hi\"");
    EXPECT_EQ(program->TrayImage(), presence);

    // A stranger's window opens by itself, not activated: unread until the person closes it.
    program->Events().ShowWhisper("1004 WHISPER Smith 0010 \"mr anderson\"");
    TChatForm* stranger = Chat("smith");
    ASSERT_NE(stranger, nullptr);
    ASSERT_TRUE(stranger->isVisible());
    EXPECT_EQ(program->TrayImage(), kImgMessage);
    // This window was visible but not activated, so closing it is what marks the whisper as read.
    EXPECT_TRUE(stranger->close());
    EXPECT_EQ(program->TrayImage(), presence);

    // A conversation kept as data is unread through its window's making, until it is activated.
    EXPECT_TRUE(active->close());
    program->Events().ShowWhisper("1004 WHISPER Neo 0010 \"again\"");
    ASSERT_EQ(Chat("neo"), nullptr);
    ASSERT_NE(Waiting("neo"), nullptr);
    EXPECT_EQ(program->TrayImage(), kImgMessage);
    // The unread state has to pass from the waiting conversation to the new window. If it were
    // lost on the way, the tray would drop the message picture before anyone had seen the text.
    TChatForm* made = form->ChatWindows().Open("neo");
    EXPECT_EQ(program->TrayImage(), kImgMessage) << "made hidden, not yet seen";
    made->show();
    made->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(made));
    EXPECT_EQ(program->TrayImage(), presence);
    delete made;
}
