#pragma once

#include "replies/StatsProducts.h"

#include <array>

class QAction;
class QWidget;

namespace vorn {

// The main window's commands, each made once with its object name, text, picture and key. The
// menus and toolbars are built from them.
struct TMainActions
{
    // The User menu.
    QAction* chat = nullptr;
    std::array<QAction*, kStatsProducts.size()> stats{}; // in the order of kStatsProducts
    QAction* allStats = nullptr;
    QAction* war3Profile = nullptr;
    QAction* war3xProfile = nullptr;
    QAction* history = nullptr;
    QAction* presenceHistory = nullptr;
    QAction* ignoreList = nullptr;
    QAction* addUser = nullptr;
    QAction* renameUser = nullptr;
    QAction* deleteUser = nullptr;
    QAction* ignoreUser = nullptr;
    // The Program menu.
    QAction* settings = nullptr;
    QAction* console = nullptr;
    QAction* pingVisibility = nullptr;
    QAction* pingDetails = nullptr;
    QAction* about = nullptr;
    QAction* menuExit = nullptr;
    // The status menu, which the tray's Status menu shares.
    QAction* online = nullptr;
    QAction* away = nullptr;
    QAction* dnd = nullptr;
    QAction* offline = nullptr;
    // The tray menu.
    QAction* showHide = nullptr;
    QAction* trayExit = nullptr;
};

// The actions, owned by owner. Those of owner's menus are its actions too, so that their keys
// work while it is active; Delete is left for the roster list to take.
TMainActions MakeMainActions(QWidget* owner);

} // namespace vorn
