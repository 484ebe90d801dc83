// The child the crash-safety harness kills: it runs one of the program's writes over and over,
// each time with the next version of its data, until it is killed. It prints "ready" once it
// has read the version on disk and begins, and "saved <k>" each time a write of version k has
// returned. Exit status 2: what it found on disk is not a version it wrote.
//   vorn_crash_child exit-save FOLDER        the exit save of FOLDER/Vorn.ini
//   vorn_crash_child history-append FOLDER   a chat window's close appending to FOLDER/john;
//                                            its version is the number of conversations
#include "ExitSaveVersions.h"
#include "HistoryVersions.h"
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

struct Mode
{
    const char* name;
    int (*run)(const QString& folder);
};
constexpr Mode kModes[] = {{"exit-save", ExitSave}, {"history-append", HistoryAppend}};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3) {
        for (const Mode& m : kModes) {
            if (std::strcmp(argv[1], m.name) == 0)
                return m.run(QString::fromLocal8Bit(argv[2]));
        }
    }
    std::fprintf(stderr, "usage: %s exit-save|history-append FOLDER\n", argv[0]);
    return 1;
}
