// Gateway text holding markup, in every place that shows it: the roster's tip, the tray's tip,
// the chat, statistics and history windows, the console and the message boxes. It must show as the
// characters it is, and nothing in it may make the program fetch anything: not the image on a
// listener of ours, nor a local file.
#include "app/ui/MainUnit.h"
#include "app/ui/StatsWindows.h"
#include "app/ui/UserListView.h"
#include "config/Settings.h"
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "conversations/ui/HistoryUnit.h"
#include "formats/CodePage.h"
#include "formats/RtfWriter.h"
#include "gateway/CommandQueue.h"
#include "gateway/ui/ConsoleLogView.h"
#include "gateway/ui/ConsoleUnit.h"
#include "platform/TcpClient.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/TrayIcon.h"
#include "replies/ui/StatsUnit.h"
#include "support/LoopbackGateway.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"
#include "support/TestMainForm.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::test;
using namespace std::chrono_literals;

namespace {

class Markup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        probe = dir.filePath(QStringLiteral("probe.png"));
        QFile f(probe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an image");
        f.close();
        watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(probe).constData(), IN_OPEN), 0);

        const QByteArray port = QByteArray::number(listener.Port());
        text = "<img src=http://127.0.0.1:" + port + "/x><img src=\"" + QFile::encodeName(probe) +
               "\"><b>bold</b> &amp; &lt;i&gt; <a href=http://127.0.0.1:" + port + "/a>link</a>";
    }
    void TearDown() override
    {
        QToolTip::hideText();
        ::close(watch);
    }

    // Tells whether the text made anything be fetched: a connection to the listener or an open
    // of the local file. A document loads what its text points at as it is laid out, so every
    // window shown is drawn first; the open is then in the watch's queue. The listener takes
    // connections in the order they came: once it has one of ours made after the drawing, it has
    // any made before.
    bool AnythingFetched()
    {
        QCoreApplication::sendPostedEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->grab();
        }
        inotify_event event{};
        const bool opened = ::read(watch, &event, sizeof event) > 0;
        TTcpClient marker;
        EXPECT_EQ(marker.Open("127.0.0.1", listener.Port(), kGenerousGuard),
                  TTcpOpenResult::Connected);
        ++markers;
        EXPECT_TRUE(listener.WaitForConnections(markers, kGenerousGuard));
        return listener.Connections() > markers || opened;
    }

    // What a tip shows: its text as the tip's label lays it out (guessing markup as it does),
    // after the label has been drawn.
    static QString ShownTip()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("QTipLabel") && w->isVisible())
                w->grab();
        }
        const QString tip = QToolTip::text();
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument doc;
        doc.setHtml(tip);
        return doc.toPlainText();
    }

    static void Hover(QWidget* viewport, const QPoint& at)
    {
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
    }

    // A main window of its own, on a home folder in the test's folder.
    std::unique_ptr<TProgram> Program()
    {
        auto program = MakeTestProgram(dir.path(), nullptr);
        EXPECT_TRUE(program->Create());
        return program;
    }

    QTemporaryDir dir;
    LoopbackGateway listener; // stands for any server a text could point at
    QString probe;
    int watch = -1;
    int markers = 0; // connections AnythingFetched made itself
    QByteArray text;
};

TEST_F(Markup, TheRosterTipAndTheTrayNoticeShowItAsCharacters)
{
    RecordingTray tray;
    TProgram program(TestProgramOptions(dir.path(), &tray, kGatewayPort));
    ASSERT_TRUE(program.Create());
    TMainForm& form = program.MainForm();
    form.LoadEntry(text);
    form.Roster().SetPresence(0, TPresence::Offline);
    TReplyContext context{"/whois", text};
    program.Events().InterpretWhois("1018 INFO \"x is using " + text + " in the channel " + text +
                                        ".\"",
                                    context, TDialect::Classic);
    form.Roster().SetAwayMessage(0, text);
    form.show();
    form.grab();

    ASSERT_EQ(form.Roster().At(0).presence, TPresence::Online);
    const QString notice =
        QStringLiteral("VORN: User ") + ToDisplay(text) + QStringLiteral(" is online");
    EXPECT_TRUE(tray.tips.contains(notice));

    TUserListView* list = form.UserList();
    Hover(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(ShownTip(), ToDisplay(UserListInfoTip(form.Roster().At(0))));
    EXPECT_TRUE(ShownTip().contains(ToDisplay(text)));
    EXPECT_FALSE(AnythingFetched());
    form.hide();
}

// Qt shows the tray icon's tip as a guessed tool tip where the desktop's tray is an embedding
// one; desktops that show the tip themselves get the same characters.
TEST_F(Markup, TheTrayIconsOwnTipCannotBeTakenForMarkup)
{
    TTrayIcon tray;
    tray.Add();
    const QString tip =
        QStringLiteral("VORN: User ") + ToDisplay(text) + QStringLiteral(" is online");
    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    tray.Update(QIcon(picture), tip);
    EXPECT_EQ(tray.Tip(), tip.left(TTrayIcon::kMaxTip));
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    QString given = icon->toolTip();
    EXPECT_FALSE(Qt::mightBeRichText(given));

    QWidget anchor;
    anchor.show();
    QToolTip::showText(anchor.mapToGlobal(QPoint(1, 1)), given, &anchor);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(ShownTip().remove(QChar(kWordJoiner)), tray.Tip());
    EXPECT_FALSE(AnythingFetched());
    tray.Remove();

    for (const QString& t : {QStringLiteral("&lt;b&gt;"), QStringLiteral("<!doctype html>"),
                             QStringLiteral("a<b"), QStringLiteral("&"), QString()})
        EXPECT_FALSE(Qt::mightBeRichText(UnguessableText(t))) << t.toStdString();
}

// A whisper from a name holding markup opens a chat window: its caption, the speaker's line and
// the message are the characters the gateway sent.
TEST_F(Markup, TheChatWindowShowsItAsCharacters)
{
    std::unique_ptr<TProgram> program = Program();
    TMainForm* form = &program->MainForm();
    const QByteArray sender =
        "<img\xA0src=http://127.0.0.1:" + QByteArray::number(listener.Port()) + "/n>[*]";
    program->Events().ShowWhisper("1004 WHISPER " + sender + " 0010 \"" + text + "\"");
    ASSERT_EQ(form->ChatWindows().Windows().size(), 1);
    TChatForm* chat = form->ChatWindows().Windows().front();
    chat->show();
    chat->grab();
    const QString shown = chat->ChatMemo()->document()->toRawText(); // no-break spaces kept
    EXPECT_TRUE(shown.contains(ToDisplay(text))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(ToDisplay(sender))) << shown.toStdString();
    ASSERT_NE(chat->windowHandle(), nullptr);
    EXPECT_EQ(chat->windowHandle()->title(), QStringLiteral("Chat: ") + ToDisplay(sender));
    EXPECT_FALSE(AnythingFetched());
    // The exit writes the conversation: its folder is there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("history")));
    form->Exit();
}

TEST_F(Markup, TheStatisticsWindowShowsItAsCharacters)
{
    TStatsWindows windows;
    const QByteArray user = "<b>[*]x</b>";
    TReplyContext context{"/stats", user};
    windows.CommandLeft("/stats " + user);
    windows.ShowStats("1018 INFO \"" + user + "'s record:\"", context);
    windows.ShowStats("1018 INFO \"Ladder games: " + text + "\"", context);
    ASSERT_EQ(windows.Count(), 1);
    TStatsForm* stats = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TStatsForm*>(w))
            stats = f;
    ASSERT_NE(stats, nullptr);
    stats->grab();
    const QString shown = stats->StatsMemo()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Ladder games: ") + ToDisplay(text)))
        << shown.toStdString();
    ASSERT_NE(stats->windowHandle(), nullptr);
    EXPECT_EQ(stats->windowHandle()->title(), QStringLiteral("Statistics: ") + ToDisplay(user));
    EXPECT_FALSE(AnythingFetched());
}

// A log of a user whose name and conversation hold markup, in the history browser: the list,
// the caption and the text.
TEST_F(Markup, TheHistoryBrowserShowsItAsCharacters)
{
    const QString folder = dir.filePath(QStringLiteral("history"));
    MakeHistoryFolder(folder);
    const QByteArray user = "<b>[*]x</b>";
    TRtfDocument conversation = HistoryDocument();
    conversation.paragraphs = {TRtfParagraph{{TRtfRun{ToDisplay(text), 1, false, 0}}, 160}};
    AddConversation(HistoryFilePath(folder, user), WriteRtf(conversation));
    THistoryForm history;
    history.FormCreate(folder);
    ASSERT_TRUE(history.ShowUserHistory(user));
    // The log is read on a worker.
    for (QDeadlineTimer deadline(10000); history.Reading() && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(history.Reading());
    history.grab();
    ASSERT_EQ(history.FileList()->model()->rowCount(), 1);
    EXPECT_EQ(history.FileList()->model()->index(0, 0).data().toString(), ToDisplay(user));
    EXPECT_TRUE(history.HistoryMemo()->toPlainText().contains(ToDisplay(text)))
        << history.HistoryMemo()->toPlainText().toStdString();
    ASSERT_NE(history.windowHandle(), nullptr);
    EXPECT_EQ(history.windowHandle()->title(), QStringLiteral("History: ") + ToDisplay(user));
    EXPECT_FALSE(AnythingFetched());
}

TEST_F(Markup, TheConsoleShowsItAsCharacters)
{
    TCommandQueue queue;
    TConsoleForm console(&queue);
    const QByteArray line = "1004 WHISPER eve 0010 \"" + text + "\" " + QByteArray(300, '.');
    console.LogReceivedLine(line);
    console.show();
    console.grab();
    TConsoleLogView* view = console.LogMemo();
    const QModelIndex row = view->model()->index(0, 0);
    EXPECT_TRUE(row.data().toString().endsWith(ToDisplay(line)));

    Hover(view->viewport(), view->visualRect(row).center());
    ASSERT_TRUE(QToolTip::isVisible()) << "a line wider than the log shows whole in a tip";
    EXPECT_EQ(ShownTip(), row.data().toString());
    EXPECT_FALSE(AnythingFetched());
    console.hide();
}

TEST_F(Markup, MessageBoxesShowItAsCharacters)
{
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    const auto look = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return false;
        box->grab();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            format = label->textFormat();
        }
        box->done(QMessageBox::Ok);
        return true;
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (look())
            poll.stop();
    });
    poll.start(10);
    EXPECT_EQ(ShowMessage(nullptr, kCaptionError, ToDisplay(text), MsgIcon::Error), MsgResult::Ok);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, ToDisplay(text));
    EXPECT_FALSE(AnythingFetched());
}

} // namespace
