// One process per measurement, so that the resident set it reports is this log's alone:
//
//   vorn_bench_logs MODE LINES
//
// console           LINES gateway lines into the shown console window (LogReceivedLine)
// console-textedit  the same lines, time-stamped and coloured, appended to a QTextEdit
// ping              LINES echo results into the shown ping window's history
// ping-textedit     the same history lines appended to a QTextEdit
//
// Each line is followed by one round of the event loop, as a line handed over by a worker
// is: whatever the view does for it (layout, following the bottom, repainting) is in its time.
// Prints one line on stdout: "us_per_line=.. rss_per_line=.. text_per_line=.." with the
// resident set growth per line and the bytes of the lines themselves.
#include "bench/support/GatewayLines.h"
#include "formats/CodePage.h"
#include "gateway/CommandQueue.h"
#include "gateway/ConsoleLog.h"
#include "gateway/ui/ConsoleUnit.h"
#include "ping/PingHistory.h"
#include "ping/PingStats.h"
#include "ping/ui/PingUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>
#include <QTime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace vorn {
namespace {

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

TPingResult EchoResult(int i)
{
    return i % 97 == 0 ? TPingResult() : TPingResult(20 + i * 7 % 180);
}

QTime LineTime(int i)
{
    return QTime(0, 0).addSecs(i % 86400);
}

struct TRun
{
    std::function<void(int)> append;
    std::function<qint64(int)> textBytes;
};

// The console's append as the original rich edit did it: the line in its colour at the end,
// following the bottom.
void AppendToTextEdit(QTextEdit& edit, const QString& text, QRgb rgb)
{
    edit.setTextColor(QColor::fromRgb(rgb));
    edit.append(text);
}

QTextEdit* NewTextEdit(QSize size)
{
    auto* edit = new QTextEdit;
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->resize(size);
    edit->show();
    return edit;
}

int Run(const QByteArray& mode, int lines, int every)
{
    const QList<QByteArray>& gateway = bench::SampleGatewayLines();
    TCommandQueue queue;
    std::unique_ptr<QWidget> window;
    TRun run;
    qint64 text = 0;
    int second = 0; // the time of the line being logged

    if (mode == "console") {
        auto* form = new TConsoleForm(&queue);
        window.reset(form);
        form->Log().SetClock([&second] { return LineTime(second); });
        run.append = [form, &gateway, &second, &text](int i) {
            second = i;
            const QByteArray& line = gateway[i % gateway.size()];
            text += line.size();
            form->LogReceivedLine(line);
        };
    } else if (mode == "console-textedit") {
        QTextEdit* edit = NewTextEdit(QSize(481, 220));
        window.reset(edit);
        run.append = [edit, &gateway, &text](int i) {
            const QByteArray& line = gateway[i % gateway.size()];
            text += line.size();
            AppendToTextEdit(*edit,
                             ConsoleTimeStamp(LineTime(i).msecsSinceStartOfDay() / 1000) +
                                 ToDisplay(line),
                             QRgb(ConsoleRgb(ConsoleColour(line))));
        };
    } else if (mode == "ping") {
        auto* form = new TPingForm;
        window.reset(form);
        form->ResetButtonClick();
        // The history's own path, the statistics labels left out: they are the same whatever
        // keeps the history.
        auto& history = const_cast<TPingHistoryModel&>(form->History());
        run.append = [&history, &text](int i) {
            const TPingResult result = EchoResult(i);
            text += PingHistoryLine(LineTime(i), result, QStringLiteral(":")).size();
            history.Append(result, LineTime(i));
        };
    } else if (mode == "ping-textedit") {
        QTextEdit* edit = NewTextEdit(QSize(137, 193));
        window.reset(edit);
        run.append = [edit, &text](int i) {
            const QString line = PingHistoryLine(LineTime(i), EchoResult(i), QStringLiteral(":"));
            text += line.size();
            edit->append(line);
        };
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.constData());
        return 2;
    }

    window->show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const long before = ResidentBytes();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < lines; ++i) {
        run.append(i);
        if (every > 0 && (i + 1) % every == 0)
            QCoreApplication::processEvents();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const long after = ResidentBytes();

    std::printf("us_per_line=%.4f rss_per_line=%.2f text_per_line=%.2f\n", seconds * 1e6 / lines,
                double(after - before) / lines, double(text) / lines);
    return 0;
}

} // namespace
} // namespace vorn

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s console|console-textedit|ping|ping-textedit LINES\n",
                     argv[0]);
        return 2;
    }
    return vorn::Run(argv[1], std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 1);
}
