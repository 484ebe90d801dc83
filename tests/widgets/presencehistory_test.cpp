/*
 * Runs the presence history window on real log files, first with a roster, recorder and form wired
 * by hand around one settable clock, then inside a whole program, where a tool tip and a menu
 * action lead to the same data. Both tests write the log before anything reads it, and both need
 * loading to be over before they check, because the recorder reports its end with a signal. Later
 * changes travel from the roster through the recorder's flush into the form that is already open.
 */
#include "app/PresenceRecorder.h"
#include "app/Roster.h"
#include "app/ui/MainUnit.h"
#include "app/ui/PresenceHistoryUnit.h"
#include "app/ui/UserListView.h"
#include "support/TestMainForm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Built in UTC so that the machine's zone and daylight saving can't shift the expected times; the
// form in the first test is given the same zone.
qint64 Utc(int month, int day, int h, int min)
{
    return QDateTime(QDate(2027, month, day), QTime(h, min), QTimeZone::utc()).toSecsSinceEpoch();
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The file closes when f
// goes out of scope, so every line is on disk before a recorder opens the log.
void WriteLog(const QString& path, const QList<TPresenceChange>& changes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const TPresenceChange& c : changes)
        f.write(PresenceLine(c));
}

QStringList Row(const QTableWidget* t, int row)
{
    // A cell without an item becomes an empty string, so the list has one entry per column and can
    // be indexed by column number.
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c)
        cells.append(t->item(row, c) ? t->item(row, c)->text() : QString());
    return cells;
}

} // namespace

TEST(PresenceHistoryForm, ShowsTheLastDaysAsAChartAndATableOfSessions)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("presence.log"));
    WriteLog(log, {
                      {Utc(1, 3, 22, 0), "alice", TPresence::Online, "channel: Clan \"x\""},
                      {Utc(1, 4, 1, 30), "alice", TPresence::Online, "game: dota"},
                      {Utc(1, 4, 2, 0), "alice", TPresence::Unknown, ""},
                      {Utc(1, 5, 9, 0), "bob", TPresence::Online, "b"},
                      {Utc(1, 5, 9, 30), "bob", TPresence::Unknown, ""},
                  });
    TRosterModel roster;
    roster.AppendAll({"alice", "bob"});
    qint64 now = Utc(1, 5, 14, 0);
    TPresenceRecorderOptions o;
    o.path = log;
    // Captured by reference: each later assignment to now moves the recorder's time, and the form
    // reads the same variable, so the two agree.
    o.clock = [&] { return now; };
    TPresenceRecorder recorder(roster, o);
    // The spy must exist before Start() to catch the signal; wait() then runs the event loop until
    // it arrives or ten seconds pass.
    QSignalSpy loaded(&recorder, &TPresenceRecorder::loaded);
    recorder.Start();
    ASSERT_TRUE(loaded.wait(10000));
    roster.SetPresence(0, TPresence::Away);
    roster.SetPlace(0, "channel: c");
    // Presence and place are set separately but flushed together, so they appear as a single
    // session from 14:00.
    recorder.Flush();
    now = Utc(1, 5, 15, 0);

    TPresenceHistoryForm form(
        recorder, [&] { return now; }, QTimeZone::utc());
    form.ShowUser("alice");
    form.show();
    const QList<TDayStrip>& days = form.Chart()->Days();
    ASSERT_EQ(days.size(), kPresenceHistoryDays);
    EXPECT_EQ(days.last().day, QDate(2027, 1, 5));
    // What the log says nothing of is left blank; what it calls unknown looks like offline.
    EXPECT_TRUE(days.front().pieces.isEmpty());
    // Yesterday in seconds from midnight: the session begun at 22:00 the day before runs on to
    // 01:30 (5400), the game to 02:00 (7200), and the unknown state fills the day up to 86400.
    EXPECT_EQ(days[days.size() - 2].pieces,
              (QList<TStripPiece>{{0, 5400, TChartState::Online},
                                  {5400, 7200, TChartState::InGame},
                                  {7200, 86400, TChartState::Offline}}));
    // Today's strip ends at the current time, 15:00, and not at midnight. Bob's half hour that
    // morning must not show in it.
    EXPECT_EQ(days.last().pieces, (QList<TStripPiece>{{0, 14 * 3600, TChartState::Offline},
                                                      {14 * 3600, 15 * 3600, TChartState::Away}}));

    const QTableWidget* t = form.Sessions();
    // Newest first: away, game, online. The unknown stretch gets no row.
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(Row(t, 0), (QStringList{QStringLiteral("14:00"), QStringLiteral("now"),
                                      QStringLiteral("1 h 00 min"), QStringLiteral("away"),
                                      QStringLiteral("channel: c")}));
    // The chart cuts this session at midnight, but the table keeps it whole: 22:00 to 01:30 is 3 h
    // 30 min.
    EXPECT_EQ(Row(t, 2),
              (QStringList{QStringLiteral("Sun 22:00"), QStringLiteral("yesterday 01:30"),
                           QStringLiteral("3 h 30 min"), QStringLiteral("online"),
                           QStringLiteral("channel: Clan \"x\"")}));
    EXPECT_EQ(Row(t, 1)[3], QStringLiteral("in a game"));

    // A change of the user shown comes in at once.
    now += 600;
    roster.SetPresence(0, TPresence::Dnd);
    recorder.Flush();
    // The clock stands at 15:10, so the away session ends there and moves down to row 1 under the
    // new one.
    ASSERT_EQ(t->rowCount(), 4);
    EXPECT_EQ(Row(t, 0)[3], QStringLiteral("do not disturb"));
    EXPECT_EQ(Row(t, 1)[1], QStringLiteral("15:10"));
    form.grab(); // paints
}

TEST(PresenceHistoryForm, TheUserMenuOpensItAndTheTipTellsWhenLastSeen)
{
    QTemporaryDir dir;
    // Counted back from the real time, since the tip is compared with the real clock further down.
    const qint64 seen = QDateTime::currentSecsSinceEpoch() - 3600;
    WriteLog(
        dir.filePath(QStringLiteral("presence.log")),
        {{seen - 600, "alice", TPresence::Online, "c"}, {seen, "alice", TPresence::Unknown, ""}});
    auto program = MakeTestProgram(dir.path(), nullptr);
    ASSERT_TRUE(program->Create());
    ASSERT_TRUE(program->Presence());
    // Loading may already be over, and waiting for a signal that has gone would only time out.
    if (!program->Presence()->Loaded()) {
        QSignalSpy loaded(program->Presence(), &TPresenceRecorder::loaded);
        ASSERT_TRUE(loaded.wait(10000));
    }
    TMainForm& form = program->MainForm();
    form.AddEntry("alice");
    TUserListView* list = form.UserList();
    // The action triggered below opens the history of this current row.
    list->setCurrentIndex(list->model()->index(0, 0));
    form.show();

    // An item view receives help events on its viewport, so the point is in viewport coordinates,
    // with the global position given beside it.
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    const QByteArray expected =
        PresenceTipText(program->Presence()->Store().State("alice"), QDateTime::currentDateTime());
    // Makes sure the text looked for is the last-seen form; otherwise the next check could pass on
    // some other wording.
    ASSERT_TRUE(expected.startsWith("last seen ")) << expected.constData();
    EXPECT_TRUE(QToolTip::text().contains(QString::fromLatin1(expected)))
        << QToolTip::text().toStdString();
    QToolTip::hideText();

    auto* action = form.findChild<QAction*>(QStringLiteral("PresenceHistoryButton"));
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    ASSERT_TRUE(program->PresenceHistoryForm());
    EXPECT_TRUE(program->PresenceHistoryForm()->isVisible());
    EXPECT_FALSE(program->PresenceHistoryForm()->isModal());
    EXPECT_EQ(program->PresenceHistoryForm()->User(), "alice");
    // Ten minutes online make one row; the unknown entry ends it and adds none.
    EXPECT_EQ(program->PresenceHistoryForm()->Sessions()->rowCount(), 1);
    form.hide();
}
