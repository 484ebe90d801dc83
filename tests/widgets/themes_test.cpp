#include "platform/ui/DarkPalette.h"
#include "platform/ui/OfficeXPStyle.h"
#include "platform/ui/PlatformStyle.h"
#include "platform/ui/ShownColour.h"
#include "platform/ui/TBXSwitcher.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionToolButton>
#include <QTest>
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

// The tool button as the current style draws it in the given state, with its caption or without.
QImage DrawButton(const QToolButton* b, QStyle::State state, bool caption = false)
{
    QStyleOptionToolButton opt;
    opt.initFrom(b);
    if (caption)
        opt.text = b->text();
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

// The platform's style by its name, also where the program wraps it.
QString PlatformLook()
{
    const QStyle* style = QApplication::style();
    if (const auto* wrapped = qobject_cast<const TPlatformStyle*>(style))
        style = wrapped->baseStyle();
    return style->name();
}

} // namespace

TEST(TBXSwitcher, KnowsTwoThemesAndLeavesThePlatformLookBehind)
{
    const QString platform = PlatformLook();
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
    EXPECT_EQ(PlatformLook(), platform);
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

// The highest contrast of any pixel of the box against the ground: at least that of the text's
// solid strokes.
double StrongestContrast(const QImage& image, const QRect& box, const QColor& ground)
{
    double best = 1.0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), ground));
    return best;
}

// The look's grounds are its own light ones whatever the palette: a dark theme's light text is
// made dark enough to read on them.
TEST(TBXSwitcher, OfficeXPTextIsReadableOnItsLightGroundsUnderADarkPalette)
{
    const QPalette before = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    QCoreApplication::sendPostedEvents();
    {
        TBXSwitcher switcher;
        ASSERT_TRUE(switcher.SetTheme(kThemeOfficeXP));
        Window w;
        QMenu menu(&w.window);
        QAction* first = menu.addAction(QStringLiteral("Settings\tCtrl+S"));
        QAction* second = menu.addAction(QStringLiteral("Console"));
        menu.popup(QPoint(10, 10));
        menu.setActiveAction(second);
        const QImage image = menu.grab().toImage();
        menu.hide();
        const auto textOf = [&](QAction* a) {
            return menu.actionGeometry(a).adjusted(30, 2, -24, -2);
        };
        EXPECT_GE(StrongestContrast(image, textOf(first), QColor::fromRgb(kMenuGround)),
                  kReadableContrast);
        EXPECT_GE(StrongestContrast(image, textOf(second), QColor::fromRgb(kHotFill)),
                  kReadableContrast)
            << "the selected item";

        const QStyle::State states[] = {QStyle::State_None,
                                        QStyle::State_MouseOver | QStyle::State_Raised};
        for (QStyle::State state : states) {
            const QImage button = DrawButton(w.button, state, true);
            const QColor ground = button.pixelColor(2, 2);
            EXPECT_GE(StrongestContrast(button, button.rect().adjusted(3, 3, -3, -3), ground),
                      kReadableContrast)
                << int(state);
        }
    }
    QApplication::setPalette(before);
    QCoreApplication::sendPostedEvents();
}

// The overflow chevron of a toolbar too short for its buttons: drawn by the program, pointing
// along the toolbar, and made without reading an image file (which would load every image-format
// plugin of the system during start-up; each test runs in a process of its own).
TEST(PlatformStyle, TheOverflowChevronIsDrawnAlongTheToolbarWithoutImageFiles)
{
    TBXSwitcher::InstallPlatformStyle();
    QMainWindow window;
    auto* toolbar = new QToolBar(&window);
    window.addToolBar(toolbar);
    for (int i = 0; i < 12; ++i)
        toolbar->addAction(QStringLiteral("Item %1").arg(i));
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto* chevron = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(chevron, nullptr);
    EXPECT_TRUE(chevron->isVisible()) << "the toolbar overflows";

    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("/imageformats/")) << "an image-format plugin is loaded";

    // Ink in the left and right halves for both heads; pointing right, each head's tip column
    // (at 0.42 and 0.82 of the width) holds ink only near the middle row.
    const auto ink = [](const QImage& image, int x, int y) {
        return qAlpha(image.pixel(x, y)) > 96;
    };
    const QImage right =
        ToolbarExtensionIcon(Qt::Horizontal, Qt::LeftToRight).pixmap(32, 32).toImage();
    EXPECT_TRUE(ink(right, 13, 16) && ink(right, 26, 16)) << "two heads pointing right";
    EXPECT_FALSE(ink(right, 26, 6) || ink(right, 26, 26));
    const QImage down =
        ToolbarExtensionIcon(Qt::Vertical, Qt::LeftToRight).pixmap(32, 32).toImage();
    EXPECT_TRUE(ink(down, 16, 13) && ink(down, 16, 26)) << "two heads pointing down";
    EXPECT_FALSE(ink(down, 6, 26) || ink(down, 26, 26));
    const QImage left =
        ToolbarExtensionIcon(Qt::Horizontal, Qt::RightToLeft).pixmap(32, 32).toImage();
    EXPECT_TRUE(ink(left, 18, 16) && ink(left, 5, 16)) << "a right-to-left toolbar points left";
    EXPECT_FALSE(ink(left, 5, 6) || ink(left, 5, 26));
}
