#pragma once

#include <QObject>
#include <QString>

namespace vorn {

inline const QString kThemeDefault = QStringLiteral("Default");
inline const QString kThemeOfficeXP = QStringLiteral("OfficeXP");

// The theme of all the program's toolbars and menus: "Default", the platform's own look, or
// "OfficeXP". A theme is the application's style, so every window, also one created later,
// follows the current theme.
class TBXSwitcher : public QObject
{
    Q_OBJECT
public:
    // The "Default" theme from the start: the platform's style as every theme switch builds it.
    // Call it before the first window is made.
    static void InstallPlatformStyle();

    explicit TBXSwitcher(QObject* parent = nullptr);
    ~TBXSwitcher() override; // leaves the platform's look behind

    QString Theme() const { return theme_; }
    // False for a name it does not know; the theme then stays as it is.
    bool SetTheme(const QString& name);

signals:
    void themeChanged(const QString& theme);

private:
    QString theme_ = kThemeDefault;
};

} // namespace vorn
