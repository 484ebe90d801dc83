// The child the crash-safety harness kills: it runs one of the program's writes over and over,
// each time with the next version of its data, until it is killed. It prints "ready" once it
// has read the version on disk and begins, and "saved <k>" each time a write of version k has
// returned. Exit status 2: what it found on disk is not a version it wrote.
//   vorn_crash_child exit-save FOLDER        the exit save of FOLDER/Vorn.ini
//   vorn_crash_child history-append FOLDER   a chat window's close appending to FOLDER/john;
//                                            its version is the number of conversations
//   vorn_crash_child presence-append FOLDER  changes appended to FOLDER/presence.log, now and
//                                            then compacted; its version is the number of lines
#include "ExitSaveVersions.h"
#include "HistoryVersions.h"
#include "PresenceVersions.h"
#include "config/ListSection.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace vorn;
using namespace vorn::test;

namespace {

void Say(const QByteArray& line)
{
    const QByteArray out = line + '\n';
    if (::write(STDOUT_FILENO, out.constData(), size_t(out.size())) != out.size())
        ::_exit(3);
}

int ExitSave(const QString& folder)
{
    const QString ini = folder + QStringLiteral("/Vorn.ini");
    const QList<QByteArray> users = ReadListSection(TIniFile(ini), "Users");
    bool ok = !users.isEmpty();
    int k = ok ? users.front().mid(1, users.front().indexOf('.') - 1).toInt(&ok) : 0;
    if (!ok)
        return 2;
    Say("ready");
    for (;;) {
        ++k;
        SaveExitState(ini, ExitStateVersion(k));
        Say("saved " + QByteArray::number(k));
    }
}

int HistoryAppend(const QString& folder)
{
    const QString log = folder + QStringLiteral("/john");
    QFile f(log);
    const int held = f.open(QIODevice::ReadOnly) ? HistoryConversationsIn(f.readAll())
                     : f.exists()                ? -1
                                                 : 0;
    if (held < 0)
        return 2;
    Say("ready");
    for (int n = held;; ++n) {
        AddConversation(log, HistoryConversation(n));
        Say("saved " + QByteArray::number(n + 1));
    }
}

int PresenceAppend(const QString& folder)
{
    const QString log = folder + QStringLiteral("/presence.log");
    TPresenceLoad load = LoadPresenceLog(log);
    if (load.skipped != 0 || load.tornTail)
        return 2;
    Say("ready");
    for (int k = int(load.lines), written = 1;; ++k, ++written) {
        const TPresenceChange change = PresenceChangeVersion(k);
        load.store.Add(change);
        // Counted from this child's start, so that a child starts with appends.
        if (written % kPresenceCompactEvery == 0) {
            // Everything kept: the version stays what the lines count.
            if (CompactPresenceLog(log, load.store, 0) != 0)
                return 3;
        } else if (AppendPresenceLine(log, PresenceLine(change)) != 0) {
            return 3;
        }
        Say("saved " + QByteArray::number(k + 1));
    }
}

struct Mode
{
    const char* name;
    int (*run)(const QString& folder);
};
constexpr Mode kModes[] = {{"exit-save", ExitSave},
                           {"history-append", HistoryAppend},
                           {"presence-append", PresenceAppend}};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3) {
        for (const Mode& m : kModes) {
            if (std::strcmp(argv[1], m.name) == 0)
                return m.run(QString::fromLocal8Bit(argv[2]));
        }
    }
    std::fprintf(stderr, "usage: %s exit-save|history-append|presence-append FOLDER\n", argv[0]);
    return 1;
}
