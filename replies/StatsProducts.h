#pragma once

#include <QByteArray>
#include <QList>
#include <array>

namespace vorn {

// The programs whose ladder statistics "/stats user code" asks for, in menu order.
struct TStatsProduct
{
    const char* code;
    const char* caption;     // in the main window's menu
    const char* chatCaption; // in a chat window's menu; null: not offered there
    const char* actionName;  // the menu item's object name, in both menus
    bool war3;               // offered for Warcraft III users only; the others for the rest
};

inline constexpr std::array<TStatsProduct, 5> kStatsProducts{{
    {"war3", "Warcraft III ROC", "Warcraft III", "War3StatsButton", true},
    {"w3xp", "Warcraft III TFT", nullptr, "War3xStatsButton", true},
    {"sexp", "Starcraft - Brood War", "Starcraft - Brood War", "SexpStatsButton", false},
    {"star", "Starcraft", "Starcraft", "StarStatsButton", false},
    {"w2bn", "Warcraft II BNE", "Warcraft II BNE", "W2bnStatsButton", false},
}};

// What "All" asks for, in the order it queues them: each goes to the head of the queue, so
// they leave as sexp, star, w2bn. Warcraft III users have no "All".
QList<QByteArray> AllStatsProducts();

// A Warcraft III user is name@gateway; a name that begins with '@' has no gateway part.
bool IsWar3User(const QByteArray& name);

} // namespace vorn
