/*
 * Makes the main window's actions and returns them as a struct of plain pointers. A helper creates
 * them and attaches each to the owner window, except for the two tray items, which are made
 * directly. No handler is connected here: the window's constructor stores the struct, then fills
 * the menus, connects the triggers and builds the toolbars from it, so this call has to come
 * before those steps.
 */
#include "app/ui/MainActions.h"

#include "images/ui/ImageList.h"

#include <QAction>
#include <QWidget>

namespace vorn {
namespace {

// Works on its own copy of the font, so the caller has to pass the result to setFont for the item
// to turn bold.
QFont DefaultItemFont(QFont f)
{
    f.setBold(true);
    return f;
}

// A negative image means no icon and an empty key sequence no shortcut; Rename, for one, has
// neither. The owner is the action's parent and so deletes it.
QAction* MakeAction(QWidget* owner, const char* name, const QString& text, int image = -1,
                    const QKeySequence& shortcut = {})
{
    auto* a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (image >= 0)
        a->setIcon(ImageIcon(image));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // Being a child of the owner is not enough for the key: a shortcut works through the widgets
    // its action was added to, and the popup menus that also hold it are usually closed.
    owner->addAction(a);
    return a;
}

} // namespace

TMainActions MakeMainActions(QWidget* owner)
{
    TMainActions a;
    a.chat = MakeAction(owner, "ChatButton", QStringLiteral("Chat"), kImgMessage);
    a.chat->setFont(DefaultItemFont(a.chat->font()));
    // Slot i has to stay entry i of kStatsProducts: the window uses the same index to choose the
    // product code for /stats and to show or hide the item.
    for (size_t i = 0; i < kStatsProducts.size(); ++i)
        a.stats[i] = MakeAction(owner, kStatsProducts[i].actionName,
                                QString::fromLatin1(kStatsProducts[i].caption));
    a.allStats = MakeAction(owner, "AllStatsButton", QStringLiteral("All"));
    a.war3Profile = MakeAction(owner, "War3ProfileButton", QStringLiteral("ROC Player profile"));
    a.war3xProfile = MakeAction(owner, "War3xProfileButton", QStringLiteral("TFT Player profile"));
    a.history = MakeAction(owner, "HistoryButton", QStringLiteral("History"), kImgHistory,
                           QKeySequence(Qt::CTRL | Qt::Key_H));
    a.presenceHistory =
        MakeAction(owner, "PresenceHistoryButton", QStringLiteral("Presence history\u2026"));
    a.ignoreList = MakeAction(owner, "IgnoreListButton", QStringLiteral("Ignore list"), -1,
                              QKeySequence(Qt::CTRL | Qt::Key_I));
    a.addUser = MakeAction(owner, "AddUserButton", QStringLiteral("Add"), kImgAdd,
                           QKeySequence(Qt::CTRL | Qt::Key_N));
    a.renameUser = MakeAction(owner, "RenameUserButton", QStringLiteral("Rename"));
    a.deleteUser = MakeAction(owner, "DeleteUserButton", QStringLiteral("Delete"), kImgDelete);
    // Delete is a key of the list only: in the name editor it deletes characters.
    a.deleteUser->setShortcut(QKeySequence::Delete);
    // Fires only while a widget holding the action has the focus itself. BuildMenus adds it to the
    // roster list for this; the owner's focus alone would not serve the list.
    a.deleteUser->setShortcutContext(Qt::WidgetShortcut);
    a.ignoreUser = MakeAction(owner, "IgnoreUserButton", QStringLiteral("Ignore"), kImgIgnore);

    a.settings = MakeAction(owner, "SettingsButton", QStringLiteral("Settings"), kImgSettings,
                            QKeySequence(Qt::CTRL | Qt::Key_S));
    a.console = MakeAction(owner, "ConsoleButton", QStringLiteral("Console"), kImgConsole,
                           QKeySequence(Qt::CTRL | Qt::Key_D));
    a.pingVisibility = MakeAction(owner, "PingVisibility", QStringLiteral("Show Ping"));
    // Each trigger flips the checked state. ConnectActions gives it no handler; the action is
    // passed to the ping toolbar instead.
    a.pingVisibility->setCheckable(true);
    a.pingDetails = MakeAction(owner, "PingDetailsButton", QStringLiteral("Ping details"), -1,
                               QKeySequence(Qt::CTRL | Qt::Key_P));
    a.about = MakeAction(owner, "AboutButton", QStringLiteral("About"), kImgAbout,
                         QKeySequence(Qt::Key_F1));
    a.menuExit = MakeAction(owner, "MenuExitButton", QStringLiteral("Exit"), -1,
                            QKeySequence(Qt::CTRL | Qt::Key_Q));

    a.online = MakeAction(owner, "OnlineButton", QStringLiteral("Online"), kImgOnline,
                          QKeySequence(Qt::Key_F6));
    a.away =
        MakeAction(owner, "AwayButton", QStringLiteral("Away"), kImgAway, QKeySequence(Qt::Key_F7));
    a.dnd =
        MakeAction(owner, "DNDButton", QStringLiteral("DND"), kImgDnd, QKeySequence(Qt::Key_F8));
    a.offline = MakeAction(owner, "OfflineButton", QStringLiteral("Offline"), kImgOffline,
                           QKeySequence(Qt::Key_F10));

    // The tray menu's own items have no keys: the tray is no window of the program.
    a.showHide = new QAction(QStringLiteral("Show/Hide"), owner);
    a.showHide->setObjectName(QStringLiteral("ShowHideButton"));
    a.showHide->setFont(DefaultItemFont(a.showHide->font()));
    // Separate from menuExit despite the same text, though both end in the window's Exit().
    a.trayExit = new QAction(QStringLiteral("Exit"), owner);
    a.trayExit->setObjectName(QStringLiteral("ExitButton"));
    return a;
}

} // namespace vorn
