#pragma once

#include <QByteArray>

namespace vorn {

enum class Ladder
{
    Roc,
    Tft
};

// The ladder profile page of a Warcraft III user written as player@gateway. Player and gateway
// go into the query percent-encoded, byte for byte, so a name cannot add query keys or change
// the address.
QByteArray LadderProfileAddress(const QByteArray& name, Ladder ladder);

} // namespace vorn
