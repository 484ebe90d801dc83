/*
 * Opens the about dialog and checks its texts, its icon and two ways of closing it. Widgets are
 * looked up by object name, so renaming one breaks these tests.
 */
#include "app/ui/AboutUnit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace vorn {
namespace {

class AboutForm : public ::testing::Test
{
protected:
    // A missing label reads as an empty text. The checks below all demand some text, so they fail
    // in that case and do not crash.
    QString LabelText(const char* name) const
    {
        const auto* label = form.findChild<QLabel*>(QLatin1String(name));
        return label != nullptr ? label->text() : QString();
    }

    TAboutForm form;
};

TEST_F(AboutForm, ShowsNameVersionAndIcon)
{
    form.show();
    EXPECT_TRUE(form.isModal());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(LabelText("NameLabel"), QStringLiteral("VORN"));
    // Anchored at both ends: "Version 1.2.3" fits, "Version 1.2" and "Version 1.2.3-beta" do not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+$"))
                    .match(LabelText("VersionLabel"))
                    .hasMatch())
        << LabelText("VersionLabel").toStdString();
    EXPECT_FALSE(LabelText("CreditsLabel").isEmpty());
    const auto* icon = form.findChild<QLabel*>(QStringLiteral("IconImage"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
}

TEST_F(AboutForm, OKAccepts)
{
    form.show();
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("OKButton"));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    ok->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(AboutForm, EscapeCloses)
{
    form.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Delivered straight to the form and handled before the call returns, whichever widget has the
    // focus.
    QApplication::sendEvent(&form, &escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

} // namespace
} // namespace vorn
