/*
 * Builds a ladder profile address from a user's name.
 */
#include "app/LadderProfile.h"

namespace vorn {

QByteArray LadderProfileAddress(const QByteArray& name, Ladder ladder)
{
    // The first '@' divides the name: john@northrend gives player john and gateway northrend;
    // without one the whole name is the player.
    const qsizetype at = name.indexOf('@');
    const QByteArray player = at < 0 ? name : name.left(at);
    const QByteArray gateway = at < 0 ? QByteArray() : name.mid(at + 1);
    const QByteArray page = ladder == Ladder::Roc ? "/war3/ladder/war3-player-profile.aspx"
                                                  : "/war3/ladder/w3xp-player-profile.aspx";
    return "http://www.battle.net" + page + "?Gateway=" + gateway.toPercentEncoding() +
           "&PlayerName=" + player.toPercentEncoding();
}

} // namespace vorn
