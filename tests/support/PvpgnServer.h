#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace vorn::test {

struct TPvpgnAccount
{
    QByteArray name;
    QByteArray password;
    bool botLogin = true; // the chat connection class refuses an account without it
};

// A real PvPGN bnetd, built by tools/pvpgn/build.sh, run in a folder of its own on a loopback
// address of its own at port 6112 (the port Vorn always uses), with the given accounts.
// Everything it writes stays in its temporary folder; it never sends tracking packets.
class TPvpgnServer
{
public:
    // settings: extra bnetd.conf lines, key and value as written there (quote strings yourself),
    // e.g. {"servername", "\"Test Realm\""}; they replace the template's line for that key.
    explicit TPvpgnServer(QList<TPvpgnAccount> accounts,
                          QList<QPair<QByteArray, QByteArray>> settings = {});
    ~TPvpgnServer(); // stops the server and removes its folder
    TPvpgnServer(const TPvpgnServer&) = delete;
    TPvpgnServer& operator=(const TPvpgnServer&) = delete;

    // True once the server accepts connections on Address():6112; false with the reason (and
    // the server's log) when it exits or does not listen within a bounded wait.
    bool Start(QString* error);
    void Stop(); // SIGTERM, then SIGKILL if it has not ended soon after

    QByteArray Address() const { return address_; } // "127.0.N.M", empty before Start
    QString Folder() const { return dir_.path(); }
    QString Log() const; // bnetd's log file and its standard output

    // Empty when the built server is in the cache; else what to run to build it.
    static QString Missing();
    static QString BuildFolder(); // the cache entry tools/pvpgn/build.sh prints

private:
    bool Prepare(QString* error);
    bool WriteConfiguration(QString* error);
    bool WriteAccounts(QString* error);
    bool ReserveAddress(QString* error);
    void ReleaseAddress();

    QList<TPvpgnAccount> accounts_;
    QList<QPair<QByteArray, QByteArray>> settings_;
    QTemporaryDir dir_;
    QByteArray address_;
    int lockFd_ = -1;
    int pid_ = -1;
    int pidFd_ = -1;
};

} // namespace vorn::test
