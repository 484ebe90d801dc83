#pragma once

#include <QByteArray>

namespace vorn {

// Which items of the "User" menu are enabled or visible. The defaults are the state at start.
struct TUserMenuState
{
    bool deleteEnabled = false;
    bool renameEnabled = false;
    bool ignoreEnabled = false;
    bool presenceHistoryEnabled = false;
    bool chatVisible = false;
    bool statsVisible = false;
    bool war3ItemsVisible = true;  // the two ROC/TFT statistics items and the two profile items
    bool otherStatsVisible = true; // Starcraft - Brood War, Starcraft, Warcraft II BNE, All

    bool operator==(const TUserMenuState&) const = default;
};

// The menu state after a change of selection. Items the rules leave alone keep their state from
// `previous`; that is why this takes it.
TUserMenuState NextUserMenuState(const TUserMenuState& previous, int selectedCount,
                                 const QByteArray& selectedName, bool offline, bool anonymous);

} // namespace vorn
