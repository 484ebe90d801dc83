#include "platform/ui/OfficeXPStyle.h"
#include "platform/ui/TBXSwitcher.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;

namespace {

const QRgb kIconColumn = qRgb(0xe3, 0xe1, 0xda);
const QRgb kMenuGround = qRgb(0xfc, 0xfc, 0xf9);
const QRgb kHotFill = qRgb(0xc1, 0xd2, 0xee);
const QRgb kHotBorder = qRgb(0x31, 0x6a, 0xc5);

bool IsLightGrey(QRgb c)
{
    const int spread =
        qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) - qMin(qMin(qRed(c), qGreen(c)), qBlue(c));
    return qGray(c) >= 0xd8 && qGray(c) < 0xfa && spread <= 0x10;
}

// A window with one toolbar holding one drop-down button, as the program's windows have.
struct Window
{
    Window()
    {
        toolbar = new QToolBar(&window);
        button = new QToolButton(toolbar);
        button->setText(QStringLiteral("Program"));
        button->setAutoRaise(true);
        toolbar->addWidget(button);
        window.addToolBar(toolbar);
        window.resize(200, 120);
    }
    QImage Toolbar() const { return toolbar->grab().toImage(); }

    QMainWindow window;
    QToolBar* toolbar;
    QToolButton* button;
};

// The tool button as the current style draws it in the given state.
QImage DrawButton(const QToolButton* b, QStyle::State state)
{
    QStyleOptionToolButton opt;
    opt.initFrom(b);
    opt.rect = QRect(0, 0, 60, 22);
    opt.state = state | QStyle::State_Enabled | QStyle::State_AutoRaise;
    opt.subControls = QStyle::SC_ToolButton;
    opt.toolButtonStyle = Qt::ToolButtonTextOnly;
    QImage image(opt.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    b->style()->drawComplexControl(QStyle::CC_ToolButton, &opt, &p, b);
    return image;
}

} // namespace

TEST(TBXSwitcher, KnowsTwoThemesAndLeavesThePlatformLookBehind)
{
    const QString platform = QApplication::style()->name();
    {
        TBXSwitcher switcher;
        QSignalSpy changed(&switcher, &TBXSwitcher::themeChanged);
        EXPECT_EQ(switcher.Theme(), "Default");
        EXPECT_FALSE(switcher.SetTheme(QStringLiteral("Luna")));
        EXPECT_TRUE(switcher.SetTheme(QStringLiteral("OfficeXP")));
        EXPECT_TRUE(switcher.SetTheme(QStringLiteral("OfficeXP")));
        EXPECT_EQ(switcher.Theme(), "OfficeXP");
        EXPECT_NE(qobject_cast<TOfficeXPStyle*>(QApplication::style()), nullptr);
        EXPECT_EQ(changed.count(), 1) << "setting the theme it has changes nothing";
    }
    EXPECT_EQ(qobject_cast<TOfficeXPStyle*>(QApplication::style()), nullptr);
    EXPECT_EQ(QApplication::style()->name(), platform);
}

TEST(TBXSwitcher, OfficeXPRedrawsTheToolbarsAndDefaultBringsThePlatformLookBack)
{
    Window w;
    const QImage before = w.Toolbar();
    TBXSwitcher switcher;
    ASSERT_TRUE(switcher.SetTheme(kThemeOfficeXP));
    const QImage xp = w.Toolbar();
    EXPECT_NE(xp, before);
    const QRgb ground = xp.pixel(xp.width() - 3, xp.height() / 2);
    EXPECT_TRUE(IsLightGrey(ground)) << std::hex << ground;

    // Flat buttons: nothing drawn at rest, light blue in a dark blue border under the mouse.
    const QImage rest = DrawButton(w.button, QStyle::State_None);
    EXPECT_EQ(rest.pixel(2, 2), qRgb(255, 255, 255));
    const QImage hot = DrawButton(w.button, QStyle::State_MouseOver | QStyle::State_Raised);
    EXPECT_EQ(hot.pixel(0, 0), kHotBorder);
    EXPECT_EQ(hot.pixel(2, 2), kHotFill);

    ASSERT_TRUE(switcher.SetTheme(kThemeDefault));
    EXPECT_EQ(w.Toolbar(), before);
}

TEST(TBXSwitcher, MenusOfWindowsMadeLaterFollowTheTheme)
{
    TBXSwitcher switcher;
    ASSERT_TRUE(switcher.SetTheme(kThemeOfficeXP));
    Window w; // made after the switch
    QMenu menu(&w.window);
    menu.addAction(QStringLiteral("Settings\tCtrl+S"));
    QAction* second = menu.addAction(QStringLiteral("Console"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Exit"));
    menu.popup(QPoint(10, 10));
    menu.setActiveAction(second);
    const QImage image = menu.grab().toImage();
    menu.hide();

    const QRect item = menu.actionGeometry(second);
    const int y = item.center().y();
    EXPECT_EQ(image.pixel(6, menu.actionGeometry(menu.actions().first()).center().y()),
              kIconColumn);
    EXPECT_EQ(image.pixel(image.width() - 6, menu.actionGeometry(menu.actions().last()).top() + 2),
              kMenuGround);
    EXPECT_EQ(image.pixel(item.left() + 1, y), kHotBorder) << "the selected item's border";
    EXPECT_EQ(image.pixel(item.center().x(), item.top() + 3), kHotFill);
}
