#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <chrono>
#include <map>
#include <random>
#include <vector>

namespace vorn::sim {

using SimClock = std::chrono::steady_clock;
using SimTime = SimClock::time_point;

class TSimSession;

enum class TSimPlace
{
    Offline,
    Channel,
    PrivateChannel,
    Game,
    PrivateGame,
    PasswordGame
};

// Where a user is and what the gateway says about it.
struct TSimUser
{
    QByteArray name;
    QByteArray product = "w3xp"; // war3, w3xp, sexp, star, w2bn, or chat for a chat client
    TSimPlace place = TSimPlace::Offline;
    QByteArray where;       // the channel's or the game's name, for the places that have one
    QByteArray awayMessage; // not empty: away
    QByteArray dndMessage;  // not empty: refusing messages
    bool repliesToWhispers = false;
};

// The program name the gateway shows for a product code.
QByteArray ProgramOf(QByteArrayView product);

// The lines that answer "/whois" for the user, after the echo.
QList<QByteArray> WhoisReply(const TSimUser& user);

// The lines that answer "/stats" for the user and product, after the echo: the gateway's own
// heading lines and then the record, the same numbers at every query.
QList<QByteArray> StatsReply(const TSimUser& user, QByteArrayView product);

// The simulated users, whose presence changes now and then, and the accounts logged in
// through the simulator's sessions. Used by one thread only.
class TSimWorld
{
public:
    // Every changeInterval (none when it is zero) one user, drawn by a generator seeded with
    // seed, moves to another presence.
    TSimWorld(std::vector<TSimUser> users, std::chrono::milliseconds changeInterval, quint32 seed,
              SimTime start);

    // The built-in users, one in each presence at the start.
    static std::vector<TSimUser> DemoUsers();
    // Users with the given names, spread over the presences in turn.
    static std::vector<TSimUser> UsersNamed(const QList<QByteArray>& names);

    // Applies the changes due up to now; returns one text per change, for the log.
    QList<QByteArray> Advance(SimTime now);
    SimTime NextChange() const { return nextChange_; }
    bool Changes() const { return changeInterval_.count() > 0 && !users_.empty(); }

    const std::vector<TSimUser>& Users() const { return users_; }
    // A logged-in account or a simulated user, the name compared without letter case.
    const TSimUser* Find(QByteArrayView name) const;

    // Sessions register their account under a name that no other account holds.
    QByteArray Join(const QByteArray& wanted, TSimSession* session);
    void Leave(const QByteArray& name);
    void Update(const TSimUser& presence); // an account's presence, by its name
    TSimSession* SessionOf(QByteArrayView name) const;

private:
    QByteArray Change(); // describes the change
    QByteArray Pick(const QList<QByteArray>& from);

    std::vector<TSimUser> users_;
    std::chrono::milliseconds changeInterval_;
    SimTime nextChange_;
    std::mt19937 random_;

    struct Account
    {
        TSimUser presence;
        TSimSession* session;
    };
    std::map<QByteArray, Account> accounts_; // by lower-case name
};

} // namespace vorn::sim
