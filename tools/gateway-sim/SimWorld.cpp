/*
 * Holds the population that the sessions share: simulated users, whose presence changes at random
 * as time advances, and logged-in accounts, whose presence is set by their sessions. Lookups
 * ignore case and try the accounts first, so a login hides a simulated user of the same name. Time
 * comes in from the caller and the randomness from a seed, which makes a run repeatable. The reply
 * texts are built from a user's presence alone, apart from the statistics, whose figures are
 * hashed from the name and product.
 */
#include "tools/gateway-sim/SimWorld.h"

#include "tools/gateway-sim/SimSession.h"

#include <QCryptographicHash>

namespace vorn::sim {

namespace {

// Change draws from these lists through Pick, so none of them may become empty.
const QList<QByteArray> channels{"Clan vL",  "Op Matrix", "Frozen Throne USA-1", "Brood War USA-1",
                                 "The Void", "Clan [4K]", "Warcraft II BNE",     "Op Lady.Luck's"};
const QList<QByteArray> games{"1v1 EI",  "2v2 TR [no noobs]", "Dota Allstars v6.83d",
                              "BGH 3v3", "ffa -obs",          "clan war vL vs 4K"};
const QList<QByteArray> awayMessages{"brb, pizza", "Not here right now", "AFK (back at 10)"};
const QList<QByteArray> dndMessages{"Busy (in a tournament)", "Do not disturb", "studying"};
const QList<QByteArray> products{"w3xp", "war3", "sexp", "star", "w2bn"};

QByteArray Quoted(QByteArrayView event, const QByteArray& text)
{
    return event.toByteArray() + " \"" + text + '"';
}

// A number from the name, the product and a salt that stays the same between runs.
int StableNumber(QByteArrayView name, QByteArrayView product, char salt, int range)
{
    // The name is hashed in lower case, so every spelling gives the same figures. The range must
    // be positive.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(name.toByteArray().toLower());
    hash.addData(product);
    hash.addData(QByteArrayView(&salt, 1));
    const QByteArray digest = hash.result();
    // Three digest bytes make a number from 0 to 16777215. Bytes 1, 2, 3 give 66051, which for a
    // range of 400 becomes 51.
    const unsigned value = (static_cast<unsigned char>(digest[0]) << 16) |
                           (static_cast<unsigned char>(digest[1]) << 8) |
                           static_cast<unsigned char>(digest[2]);
    return static_cast<int>(value % static_cast<unsigned>(range));
}

// Gives the one-line summary that Change returns. An offline user returns early, without away or
// do-not-disturb texts.
QByteArray Describe(const TSimUser& user)
{
    QByteArray text = user.name + ": ";
    switch (user.place) {
    case TSimPlace::Offline:
        return text + "offline";
    case TSimPlace::Channel:
        text += "channel " + user.where;
        break;
    case TSimPlace::PrivateChannel:
        text += "private channel";
        break;
    case TSimPlace::Game:
        text += "game " + user.where;
        break;
    case TSimPlace::PrivateGame:
        text += "private game";
        break;
    case TSimPlace::PasswordGame:
        text += "password game " + user.where;
        break;
    }
    if (!user.awayMessage.isEmpty())
        text += ", away (" + user.awayMessage + ')';
    if (!user.dndMessage.isEmpty())
        text += ", dnd (" + user.dndMessage + ')';
    return text;
}

} // namespace

// Matches lower-case codes only; anything else, including the "chat" of logged-in sessions, counts
// as Chat.
QByteArray ProgramOf(QByteArrayView product)
{
    if (product == "war3")
        return "Warcraft III";
    if (product == "w3xp")
        return "Warcraft III The Frozen Throne";
    if (product == "sexp")
        return "Starcraft Broodwar";
    if (product == "star")
        return "Starcraft";
    if (product == "w2bn")
        return "Warcraft II BNE";
    return "Chat";
}

QList<QByteArray> WhoisReply(const TSimUser& user)
{
    if (user.place == TSimPlace::Offline)
        return {Quoted("1019 ERROR", "That user is not logged on.")};

    // Private places are reported without a name, so nothing from user.where shows there. The demo
    // user Mr.Anderson gives "is using Warcraft III in the channel Op Matrix." and then a second
    // line with the away message.
    QByteArray where;
    switch (user.place) {
    case TSimPlace::Channel:
        where = "in the channel " + user.where;
        break;
    case TSimPlace::PrivateChannel:
        where = "in a private channel";
        break;
    case TSimPlace::Game:
        where = "in game " + user.where;
        break;
    case TSimPlace::PrivateGame:
        where = "in a private game";
        break;
    case TSimPlace::PasswordGame:
        where = "in the password protected game " + user.where;
        break;
    // Already answered above; listed so that the switch covers each place.
    case TSimPlace::Offline:
        break;
    }
    QList<QByteArray> lines{Quoted("1018 INFO", user.name + " is using " + ProgramOf(user.product) +
                                                    ' ' + where + '.')};
    if (!user.awayMessage.isEmpty())
        lines.append(Quoted("1018 INFO", user.name + " is away (" + user.awayMessage + ')'));
    if (!user.dndMessage.isEmpty())
        lines.append(
            Quoted("1018 INFO", user.name + " is refusing messages (" + user.dndMessage + ')'));
    return lines;
}

// The product is the one asked about and need not be the user's own, so any user has figures for
// each known product.
QList<QByteArray> StatsReply(const TSimUser& user, QByteArrayView product)
{
    const auto number = [&](char salt, int range) {
        return QByteArray::number(StableNumber(user.name, product, salt, range));
    };
    // Uses three neighbouring salts, so record('l') hashes with l, m and n. The parts stay below
    // 400, 300 and 9.
    const auto record = [&](char salt) {
        return number(salt, 400) + '-' + number(char(salt + 1), 300) + '-' +
               number(char(salt + 2), 9);
    };
    QList<QByteArray> lines{Quoted("1018 INFO", user.name + "'s record:")};
    if (product == "war3" || product == "w3xp") {
        lines.append(Quoted("1018 INFO", product == "war3" ? "Warcraft III: Reign of Chaos"
                                                           : "Warcraft III: The Frozen Throne"));
        // The salts are three letters apart because each kind uses three: Solo takes a, b and c,
        // Team starts at d. A smaller step would make two kinds hash with the same salt.
        for (const auto& [kind, salt] : {std::pair{"Solo", 'a'}, std::pair{"Team", 'd'},
                                         std::pair{"Random team", 'g'}, std::pair{"FFA", 'j'}}) {
            lines.append(Quoted("1018 INFO", QByteArray(kind) + " games: " + number(salt, 900) +
                                                 " wins, " + number(char(salt + 1), 600) +
                                                 " losses, level " + number(char(salt + 2), 40)));
        }
    } else if (product == "sexp" || product == "star" || product == "w2bn") {
        lines.append(Quoted("1018 INFO", "Normal games: " + record('n')));
        lines.append(Quoted("1018 INFO", "Ladder games: " + record('l') + " (rating " +
                                             number('r', 2400) + ')'));
        if (product == "w2bn")
            lines.append(Quoted("1018 INFO", "IronMan ladder games: " + record('i') + " (rating " +
                                                 number('s', 2400) + ')'));
    } else {
        // Replaces the heading already collected with a lone error. A logged-in session's own
        // product, "chat", ends here.
        return {Quoted("1019 ERROR", "Unknown product.")};
    }
    return lines;
}

// The first change falls one full interval after start, so the users begin in the state they were
// given.
TSimWorld::TSimWorld(std::vector<TSimUser> users, std::chrono::milliseconds changeInterval,
                     quint32 seed, SimTime start)
    : users_(std::move(users)), changeInterval_(changeInterval),
      nextChange_(start + changeInterval), random_(seed)
{}

std::vector<TSimUser> TSimWorld::DemoUsers()
{
    using P = TSimPlace;
    // Together these cover each place and each product with statistics, plus one away and one
    // do-not-disturb user. Private places and the offline user have no name for where they are.
    return {
        {"grubby@northrend", "w3xp", P::Game, "1v1 EI", {}, {}, true},
        {"[vL]Bl4ck-Ice", "w3xp", P::Channel, "Clan vL", {}, {}, true},
        {"Mr.Anderson", "war3", P::Channel, "Op Matrix", "brb, pizza", {}, true},
        {"x-Moon-x", "w3xp", P::PasswordGame, "clan war vL vs 4K", {}, {}, false},
        {"Sky.[4K]", "w3xp", P::PrivateGame, {}, {}, {}, true},
        {"ToD@Azeroth", "war3", P::PrivateChannel, {}, {}, "Busy (in a tournament)", false},
        {"Nightmare[BN]", "sexp", P::Game, "BGH 3v3", {}, {}, false},
        {"Zer0.Cool", "star", P::Offline, {}, {}, {}, true},
        {"Kelly-Jane", "w2bn", P::Channel, "Warcraft II BNE", {}, {}, false},
        {"Lady.Luck", "sexp", P::Channel, "Brood War USA-1", {}, {}, true},
    };
}

std::vector<TSimUser> TSimWorld::UsersNamed(const QList<QByteArray>& names)
{
    const std::vector<TSimUser> demo = DemoUsers();
    std::vector<TSimUser> users;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Reuses the ten demo users in turn, so names 0 and 10 start with the same product, place
        // and messages. Only the name is replaced.
        TSimUser user = demo[static_cast<size_t>(i) % demo.size()];
        user.name = names[i];
        users.push_back(user);
    }
    return users;
}

QByteArray TSimWorld::Pick(const QList<QByteArray>& from)
{
    // The upper bound is inclusive and wraps or turns negative for an empty list, so callers must
    // pass at least one entry.
    std::uniform_int_distribution<qsizetype> index(0, from.size() - 1);
    return from[index(random_)];
}

// Needs at least one user. The user is drawn first, then the roll, then any name or message;
// changing that order changes what a given seed produces.
QByteArray TSimWorld::Change()
{
    std::uniform_int_distribution<size_t> who(0, users_.size() - 1);
    TSimUser& user = users_[who(random_)];
    std::uniform_int_distribution<int> what(0, 99);
    const int roll = what(random_);
    const bool wasOffline = user.place == TSimPlace::Offline;
    // Cleared for each outcome, so a user is away or refusing messages only until the next change
    // that picks them.
    user.awayMessage.clear();
    user.dndMessage.clear();

    // Out of 100 rolls, 15 mean offline, 8 away, 25 a channel, 8 a private channel, 20 a game, 8 a
    // private game, 8 a password game and 8 do-not-disturb. The tests run upwards, so each bound
    // relies on the ones before it.
    if (roll < 15) {
        user.place = TSimPlace::Offline;
        user.where.clear();
        return Describe(user);
    }
    // Takes 15 to 22 for away and 92 to 99 for do-not-disturb; the place tests below therefore see
    // only 23 to 91.
    if (roll < 23 || roll >= 92) {
        // Away or do-not-disturb keeps the place, and finds one for a user who was offline.
        if (wasOffline) {
            user.place = TSimPlace::Channel;
            user.where = Pick(channels);
        }
        if (roll < 23)
            user.awayMessage = Pick(awayMessages);
        else
            user.dndMessage = Pick(dndMessages);
        return Describe(user);
    }
    if (roll < 48) {
        user.place = TSimPlace::Channel;
        user.where = Pick(channels);
    } else if (roll < 56) {
        user.place = TSimPlace::PrivateChannel;
        // Drops the name of the former place, which would otherwise remain in the presence.
        user.where.clear();
    } else if (roll < 76) {
        user.place = TSimPlace::Game;
        user.where = Pick(games);
    } else if (roll < 84) {
        user.place = TSimPlace::PrivateGame;
        user.where.clear();
    } else {
        user.place = TSimPlace::PasswordGame;
        user.where = Pick(games);
    }
    return Describe(user);
}

QList<QByteArray> TSimWorld::Advance(SimTime now)
{
    QList<QByteArray> changes;
    if (!Changes())
        return changes;
    // Makes up for each interval that has passed: with 20 s steps from 0, a call at 50 s makes the
    // changes of 20 and 40 and leaves the next at 60. Adding to nextChange_ instead of now keeps
    // late calls from shifting the schedule. An interval of zero would never leave this loop, so
    // Changes() must be false for it.
    while (nextChange_ <= now) {
        changes.append(Change());
        nextChange_ += changeInterval_;
    }
    return changes;
}

// Returns a pointer to the world's own entry, so a later change or Leave affects it; copy the user
// to keep it. Offline users are returned too, and callers test the place themselves.
const TSimUser* TSimWorld::Find(QByteArrayView name) const
{
    const QByteArray key = name.toByteArray().toLower();
    if (const auto account = accounts_.find(key); account != accounts_.end())
        return &account->second.presence;
    for (const TSimUser& user : users_) {
        if (user.name.toLower() == key)
            return &user;
    }
    return nullptr;
}

QByteArray TSimWorld::Join(const QByteArray& wanted, TSimSession* session)
{
    QByteArray name = wanted;
    // Numbers start at 2: a second demo becomes demo#2, a third demo#3. Only accounts are
    // compared, so a login may take a simulated user's name.
    for (int n = 2; accounts_.count(name.toLower()) != 0; ++n)
        name = wanted + '#' + QByteArray::number(n);
    TSimUser presence;
    presence.name = name;
    presence.product = "chat";
    // The session pointer is stored as it is, so the session must Leave before it is destroyed.
    accounts_.emplace(name.toLower(), Account{presence, session});
    return name;
}

// Expects the name that Join returned, with its number if it has one; an unknown name changes
// nothing.
void TSimWorld::Leave(const QByteArray& name)
{
    accounts_.erase(name.toLower());
}

void TSimWorld::Update(const TSimUser& presence)
{
    // Finds the entry by the name inside the presence, which must therefore be the joined one.
    // Without such an account nothing happens, and simulated users are not touched.
    if (const auto account = accounts_.find(presence.name.toLower()); account != accounts_.end())
        account->second.presence = presence;
}

TSimSession* TSimWorld::SessionOf(QByteArrayView name) const
{
    // Null means a simulated or unknown user; Whisper uses this to choose between delivering and
    // scheduling a reply. Like Find it goes by the accounts first, so both speak of the same user.
    const auto account = accounts_.find(name.toByteArray().toLower());
    return account == accounts_.end() ? nullptr : account->second.session;
}

} // namespace vorn::sim
