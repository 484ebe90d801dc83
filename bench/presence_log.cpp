// Loading a year of the presence log, as a process of its own so that its resident set is what
// the load takes:
//
//   vorn_bench_presencelog write FILE DAYS PER_DAY USERS   writes a log of PER_DAY changes a day
//   vorn_bench_presencelog load FILE                       the program's load into its store
//   vorn_bench_presencelog naive FILE                      the baseline: the lines read into a
//                                                          QStringList
//
// load and naive print "ms=<load time> rss_mb=<resident growth> lines=<lines>".
#include "app/PresenceLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace vorn;

namespace {

double ResidentMb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int Write(const QString& path, int days, int perDay, int users)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    const qint64 start = 1'767'225'600; // 2026-01-01
    QList<QByteArray> names;
    for (int u = 0; u < users; ++u)
        names.append("Player " + QByteArray::number(u) + (u % 3 ? "@Azeroth" : "@Northrend"));
    QList<QByteArray> places;
    for (int p = 0; p < 40; ++p)
        places.append(p % 2 ? "channel: Clan " + QByteArray::number(p)
                            : "game: ladder map " + QByteArray::number(p));
    QByteArray out;
    quint32 seed = 12345;
    for (int d = 0; d < days; ++d) {
        for (int i = 0; i < perDay; ++i) {
            seed = seed * 1664525u + 1013904223u;
            TPresenceChange c;
            c.time = start + qint64(d) * 86400 + qint64(i) * 86400 / perDay;
            c.name = names[int(seed % quint32(users))];
            c.presence = TPresence((seed >> 8) % 5);
            if (c.presence != TPresence::Offline && c.presence != TPresence::Unknown)
                c.place = places[int((seed >> 12) % 40)];
            out += PresenceLine(c);
        }
        if (out.size() > (8 << 20)) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
    return 0;
}

int Load(const QString& path, bool naive)
{
    const double before = ResidentMb();
    QElapsedTimer t;
    t.start();
    qint64 lines = 0;
    QStringList kept;
    TPresenceLoad load;
    if (naive) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        while (!f.atEnd()) {
            kept.append(QString::fromLatin1(f.readLine()));
        }
        lines = kept.size();
    } else {
        load = LoadPresenceLog(path);
        lines = load.lines;
    }
    const qint64 ms = t.elapsed();
    const double after = ResidentMb();
    std::printf("ms=%lld rss_mb=%.1f lines=%lld\n", static_cast<long long>(ms), after - before,
                static_cast<long long>(lines));
    return lines > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "write") == 0)
        return Write(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                     std::atoi(argv[5]));
    if (argc == 3 && (std::strcmp(argv[1], "load") == 0 || std::strcmp(argv[1], "naive") == 0))
        return Load(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[1], "naive") == 0);
    std::fprintf(stderr, "usage: %s write FILE DAYS PER_DAY USERS | load FILE | naive FILE\n",
                 argv[0]);
    return 2;
}
