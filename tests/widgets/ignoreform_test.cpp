/*
 * Drives the ignore-list window through its actions, widgets and list model, then checks the
 * resulting names, the saved ini file or the window's layout. Tests fill the list from an ini
 * file, by appending names directly, or through the add field. The fixture gives each test its own
 * form and temporary directory, so neither names nor files carry over between tests.
 */
#include "conversations/ui/IgnoreUnit.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Since the form is a widget and a fixture member, a QApplication must exist before a test is
// constructed.
class IgnoreForm : public ::testing::Test
{
protected:
    QString Ini() const { return dir.filePath(QStringLiteral("Vorn.ini")); }
    void WriteRaw(const QByteArray& bytes) const
    {
        QFile f(Ini());
        // A fatal assertion in a helper returns from the helper alone, so the calling test would
        // still carry on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QAction* Action(const char* name) const
    {
        // Gives null when no action has that name, and callers trigger the result unchecked.
        return form.findChild<QAction*>(QString::fromLatin1(name));
    }
    QTemporaryDir dir;
    TIgnoreForm form;
};

} // namespace

TEST_F(IgnoreForm, LoadsCountEntriesWithEmptyNamesForMissingKeys)
{
    // Count rules over the keys present: key 1 is absent, so it loads as an empty name, which
    // sorts ahead of troll.
    WriteRaw("[Ignore]\r\nCount=2\r\n0=troll\r\n");
    form.FormCreate(TIniFile(Ini()));
    EXPECT_EQ(form.List().Names(), (QList<QByteArray>{"", "troll"}));
}

TEST_F(IgnoreForm, AddUsesTheFieldAsTypedRefusesEmptyAndKeepsTheText)
{
    Action("AddButton")->trigger();
    EXPECT_EQ(form.List().Count(), 0);
    form.AddEdit()->setText(QStringLiteral("Zed"));
    Action("AddButton")->trigger();
    Action("AddButton")->trigger();
    form.AddEdit()->setText(QStringLiteral("abe"));
    Action("AddButton")->trigger();
    EXPECT_EQ(form.AddEdit()->text(), "abe");
    // The kept text makes the second trigger add Zed again, so duplicates stay. Plain byte order
    // would put Zed before abe.
    EXPECT_EQ(form.List().Names(), (QList<QByteArray>{"abe", "Zed", "Zed"}));
}

TEST_F(IgnoreForm, DeleteRemovesEverySelectedRow)
{
    for (const char* n : {"a", "b", "c", "d"})
        form.Append(n);
    QItemSelectionModel* sel = form.IgnoreList()->selectionModel();
    // Rows 0, 2 and 3 leave a gap on purpose: after row 0 goes, the old row 2 is row 1, so
    // deletion must allow for shifting indexes.
    for (int r : {0, 2, 3})
        sel->select(form.List().index(r), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Action("DeleteButton")->trigger();
    EXPECT_EQ(form.List().Names(), QList<QByteArray>{"b"});
}

TEST_F(IgnoreForm, SavesSortedFromZero)
{
    for (const char* n : {"mike", "Adam", "zoe", "adam"})
        form.Append(n);
    {
        TIniFile ini(Ini());
        // Key 7 lies beyond the four saved entries, so it disappears only if saving clears old
        // keys as well as writing new ones.
        ini.WriteString("Ignore", "7", "stale");
        form.Save(ini);
    }
    const TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadInteger("Ignore", "Count", -1), 4);
    // Appended last, adam still comes before Adam, so names differing only in case do not keep
    // their append order.
    const QList<QByteArray> expected = {"adam", "Adam", "mike", "zoe"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ini.ReadString("Ignore", QByteArray::number(i), ""), expected[i]);
    EXPECT_EQ(ini.ReadString("Ignore", "7", "gone"), "gone");
}

TEST_F(IgnoreForm, EscapeInTheListHidesTheWindow)
{
    form.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers synchronously, so visibility can be checked without running the event
    // loop.
    QApplication::sendEvent(form.IgnoreList(), &esc);
    EXPECT_FALSE(form.isVisible());
}

// At the default size Add and Delete show on the toolbar itself, and Enter in the field adds.
TEST_F(IgnoreForm, AddAndDeleteShowAndEnterAdds)
{
    form.show();
    QApplication::processEvents();
    auto* tb = form.findChild<QToolBar*>(QStringLiteral("Toolbar"));
    ASSERT_NE(tb, nullptr);
    for (const char* name : {"AddButton", "DeleteButton"}) {
        QAction* a = form.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_NE(tb->widgetForAction(a), nullptr) << name;
        EXPECT_TRUE(tb->widgetForAction(a)->isVisible()) << name << " folded away";
    }
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("AddEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("pest"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(form.List().IsIgnored("pest"));
}

TEST_F(IgnoreForm, OpensCentredWithItsListInsideAnEightPixelBorder)
{
    form.show();
    EXPECT_GE(form.width(), 221) << "never narrower than designed";
    EXPECT_EQ(form.height(), 339);
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // Placed before it is shown, when the frame it will get is not known yet: off by a frame.
    const QPoint off = form.frameGeometry().center() - desktop.center();
    EXPECT_LE(std::abs(off.x()), 4);
    EXPECT_LE(std::abs(off.y()), 4);
    const QRect list = form.IgnoreList()->geometry();
    EXPECT_EQ(list.left(), 8);
    // QRect::right() is left + width - 1, hence the extra 1: a 221 wide form with the list's right
    // at 212 leaves 220 - 212 = 8.
    EXPECT_EQ(form.width() - 1 - list.right(), 8);
    EXPECT_EQ(form.height() - 1 - list.bottom(), 8);
}
