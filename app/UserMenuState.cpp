/*
 * Works out the menu's next state from a copy of the previous one, overwriting just the items that
 * the selection and the login decide.
 */
#include "app/UserMenuState.h"

#include "replies/StatsProducts.h"

namespace vorn {

TUserMenuState NextUserMenuState(const TUserMenuState& previous, int selectedCount,
                                 const QByteArray& selectedName, bool offline, bool anonymous)
{
    TUserMenuState s = previous;
    s.deleteEnabled = selectedCount >= 1;
    // The log is there offline too.
    s.presenceHistoryEnabled = selectedCount == 1;
    if (selectedCount != 1) {
        s.renameEnabled = false;
        s.ignoreEnabled = false;
        return s;
    }
    s.renameEnabled = true;
    s.ignoreEnabled = true;
    // The statistics items keep their earlier flags here, as the name is not looked at.
    if (offline) {
        s.chatVisible = false;
        s.statsVisible = false;
        return s;
    }
    // An anonymous login leaves chatVisible as it was.
    if (!anonymous)
        s.chatVisible = true;
    s.statsVisible = true;
    const bool war3 = IsWar3User(selectedName);
    s.war3ItemsVisible = war3;
    s.otherStatsVisible = !war3;
    return s;
}

} // namespace vorn
