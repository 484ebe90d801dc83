// Opening a long history log in the history browser, as a whole process:
//
//   vorn_bench_history write FOLDER MEGABYTES   writes FOLDER/history/Player@Azeroth, a log of
//                                               whole conversations as closing chat windows
//                                               one after another would leave it
//   vorn_bench_history open FOLDER              opens that log in the history browser and ends
//                                               as soon as the browser has painted its end
//   vorn_bench_history open-whole FOLDER        the same, the whole log read into the view at
//                                               once, as the browser did before it read logs
//                                               from their end: the baseline
//   vorn_bench_history scroll FOLDER            opens that log and scrolls up to its beginning,
//                                               block by block, then ends
//   vorn_bench_history save FOLDER FILTER       opens that log and saves it whole to
//   FOLDER/saved.txt
//                                               or .rtf (FILTER 1 plain text, 2 rich text)
//   vorn_bench_history save-whole FOLDER FILTER the same as the browser saved it when it held
//                                               the whole log, to FOLDER/whole.txt or .rtf
//   vorn_bench_history read FOLDER [RUNS]       the RTF reader alone, in MB/s, median of RUNS
//
// "open" ends without tearing the program down: what is measured is the time until the log is
// shown, and the resident set it takes to get there.
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/ui/HistoryUnit.h"
#include "formats/RtfDocument.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"
#include "formats/ui/RtfExport.h"
#include "formats/ui/RtfReader.h"
#include "platform/ui/SaveDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <vector>

namespace vorn {
namespace {

const QByteArray kUser = "Player@Azeroth";

QString LogPath(const QString& folder)
{
    return folder + QStringLiteral("/history/") + HistoryFileName(kUser);
}

// Whispers of a few words to a few lines, some with characters beyond Windows-1252.
const QStringList& Sayings()
{
    static const QStringList sayings = {
        QStringLiteral("hi"),
        QStringLiteral("anyone up for a game? {x} \\o/"),
        QStringLiteral("sure, give me five minutes, I need to finish this map first"),
        QStringLiteral("za pięć minut, muszę coś zjeść – café € 😀"),
        QStringLiteral("gg, that was close. Next time I will not rush the expansion so early, "
                       "my mains were far too weak to hold the middle of the map"),
        QStringLiteral("lol"),
        QStringLiteral("can you host? my router is acting up again tonight"),
        QStringLiteral("Привет! Как дела?"),
        QStringLiteral("brb"),
        QStringLiteral("ok, joining the channel Clan Vorn now, see you there"),
    };
    return sayings;
}

TRtfDocument Conversation(int n)
{
    const auto stamp = [n](int minute) {
        return QStringLiteral("2004-%1-%2 %3:%4")
            .arg(1 + n / 250 % 12, 2, 10, QLatin1Char('0'))
            .arg(1 + n / 8 % 28, 2, 10, QLatin1Char('0'))
            .arg(n % 24, 2, 10, QLatin1Char('0'))
            .arg(minute % 60, 2, 10, QLatin1Char('0'));
    };
    TRtfDocument doc = HistoryDocument();
    doc.paragraphs = {
        {{{QStringLiteral("---------------"), HistoryReceived, false, 0},
          {QStringLiteral(" "), HistoryDefault, false, 0},
          {stamp(0), HistorySent, false, 0},
          {QStringLiteral(" "), HistoryDefault, false, 0},
          {QStringLiteral("---------------"), HistoryReceived, false, 0}},
         0},
        {{}, 0},
    };
    const QStringList& sayings = Sayings();
    const int entries = 20 + n * 7 % 33;
    for (int e = 0; e < entries; ++e) {
        const bool mine = (n + e) % 3 == 0;
        const QString speaker = mine ? QStringLiteral("Me") : QString::fromLatin1(kUser);
        doc.paragraphs.append({{{speaker + QStringLiteral(" (") + stamp(e) + QLatin1Char(')'),
                                 HistorySpeaker, true, 0}},
                               0});
        doc.paragraphs.append({{{sayings[(n * 13 + e * 7) % sayings.size()],
                                 mine ? HistorySent : HistoryReceived, false, 0}},
                               160});
    }
    return doc;
}

int Write(const QString& folder, int megabytes)
{
    QDir().mkpath(folder + QStringLiteral("/history"));
    // The appending step of AddConversation, done in memory: the log without its closing
    // brace, "\par ", the conversation's body, the brace. Checked against the program's own
    // append for the first conversations.
    QByteArray log = WriteRtf(Conversation(0));
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    int conversations = 1;
    for (; log.size() < target; ++conversations) {
        const TRtfDocument conversation = Conversation(conversations);
        // In place: a copy of the log per conversation would make a long log's writing quadratic.
        const QByteArray expected =
            conversations < 4 ? AppendRtfConversation(log, WriteRtf(conversation)) : QByteArray();
        log.chop(3);
        log += "\\par \r\n";
        log += WriteRtfBody(conversation);
        log += "}\r\n";
        if (conversations < 4 && log != expected) {
            std::fprintf(stderr, "the log differs from the program's append\n");
            return 1;
        }
    }
    QFile file(LogPath(folder));
    if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    std::fprintf(stderr, "%s: %lld bytes, %d conversations\n", qPrintable(file.fileName()),
                 static_cast<long long>(log.size()), conversations);
    return 0;
}

// Notes the first paint of the text view.
class TFirstPaint : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

int Open(const QString& folder, const QElapsedTimer& sinceStart, bool whole)
{
    auto* form = new THistoryForm;
    form->FormCreate(folder + QStringLiteral("/history"));
    QElapsedTimer clock;
    clock.start();
    TFirstPaint firstPaint;
    form->HistoryMemo()->viewport()->installEventFilter(&firstPaint);
    if (whole) {
        QFile file(LogPath(folder));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no log at %s\n", qPrintable(LogPath(folder)));
            return 1;
        }
        ReadRtf(*form->HistoryMemo()->document(), file.readAll());
        form->HistoryMemo()->moveCursor(QTextCursor::Start);
        form->show();
    } else if (!form->ShowUserHistory(kUser)) {
        std::fprintf(stderr, "no log at %s\n", qPrintable(LogPath(folder)));
        return 1;
    }
    // Until the log's text is in the view and painted.
    while (form->Reading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 loaded = clock.nsecsElapsed();
    firstPaint.painted = false;
    form->HistoryMemo()->viewport()->update();
    while (!firstPaint.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("shown_ms=%.1f loaded_ms=%.1f since_start_ms=%.1f blocks=%d\n",
                double(clock.nsecsElapsed()) / 1e6, double(loaded) / 1e6,
                double(sinceStart.nsecsElapsed()) / 1e6,
                form->HistoryMemo()->document()->blockCount());
    std::fflush(stdout);
    _exit(0);
}

void Settle(const THistoryForm& form)
{
    while (form.Reading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int Scroll(const QString& folder)
{
    auto* form = new THistoryForm;
    form->FormCreate(folder + QStringLiteral("/history"));
    if (!form->ShowUserHistory(kUser)) {
        std::fprintf(stderr, "no log at %s\n", qPrintable(LogPath(folder)));
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    Settle(*form);
    QScrollBar* bar = form->HistoryMemo()->verticalScrollBar();
    int blocks = 0;
    for (qint64 start = -1; start != form->ShownStart(); ++blocks) {
        start = form->ShownStart();
        bar->setValue(0);
        Settle(*form);
    }
    std::printf("scrolled_ms=%.1f blocks_read=%d shown_bytes=%lld\n",
                double(clock.nsecsElapsed()) / 1e6, blocks,
                static_cast<long long>(form->ShownEnd() - form->ShownStart()));
    std::fflush(stdout);
    _exit(0);
}

// Saving as the browser did when it held the whole log: its text document written out.
int SaveWhole(const QString& folder, int filter)
{
    QFile file(LogPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    THistoryForm form;
    QTextDocument& document = *form.HistoryMemo()->document();
    ReadRtf(document, file.readAll());
    QByteArray out;
    if (filter == 1) {
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QString text = block.text();
            text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
            out += text.toUtf8() + "\r\n";
        }
    } else {
        out = WriteRtf(document, HistoryColours());
    }
    QFile saved(folder +
                (filter == 1 ? QStringLiteral("/whole.txt") : QStringLiteral("/whole.rtf")));
    return saved.open(QIODevice::WriteOnly) && saved.write(out) == out.size() ? 0 : 1;
}

int Save(const QString& folder, int filter)
{
    auto* form = new THistoryForm;
    form->FormCreate(folder + QStringLiteral("/history"));
    if (!form->ShowUserHistory(kUser))
        return 1;
    Settle(*form);
    const QString path =
        folder + (filter == 1 ? QStringLiteral("/saved.txt") : QStringLiteral("/saved.rtf"));
    SetSaveDialogHandler([&path, filter](const TSaveDialogRequest&) {
        return TSaveDialogAnswer{true, path, filter};
    });
    QElapsedTimer clock;
    clock.start();
    form->SaveButtonClick();
    std::printf("saved_ms=%.1f bytes=%lld\n", double(clock.nsecsElapsed()) / 1e6,
                static_cast<long long>(QFileInfo(path).size()));
    std::fflush(stdout);
    _exit(0);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Read(const QString& folder, int runs)
{
    QFile file(LogPath(folder));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no log at %s\n", qPrintable(file.fileName()));
        return 1;
    }
    const QByteArray log = file.readAll();
    // As the browser reads: a paragraph at a time, each dropped once read (the browser puts it
    // into its text view). The first parse in the process, on memory never used before, counts
    // like the others. The whole document as one value, for comparison, on stderr.
    const double megabytes = double(log.size()) / (1024 * 1024);
    const auto rate = [megabytes](const std::function<void()>& parse) {
        QElapsedTimer clock;
        clock.start();
        parse();
        return megabytes / (double(clock.nsecsElapsed()) / 1e9);
    };
    std::vector<double> streamed;
    std::vector<double> whole;
    qsizetype paragraphs = 0;
    for (int i = 0; i < runs; ++i) {
        streamed.push_back(rate([&] {
            ParseRtf(log, [&paragraphs](TRtfParagraph&, const TRtfDocument&) { ++paragraphs; });
        }));
    }
    for (int i = 0; i < runs; ++i)
        whole.push_back(rate([&] { paragraphs += ParseRtf(log).paragraphs.size(); }));
    if (paragraphs == 0)
        return 1;
    std::fprintf(stderr,
                 "  reader: %.0f MB/s a paragraph at a time (first %.0f), %.0f MB/s as one "
                 "document (first %.0f)\n",
                 Median(streamed), streamed.front(), Median(whole), whole.front());
    std::printf("read_mb_per_s=%.1f\n", Median(streamed));
    return 0;
}

} // namespace
} // namespace vorn

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray mode = argc > 2 ? argv[1] : "";
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == "write" && argc == 4)
        return vorn::Write(folder, std::atoi(argv[3]));
    if ((mode == "open" || mode == "open-whole") && argc == 3)
        return vorn::Open(folder, sinceStart, mode == "open-whole");
    if (mode == "scroll" && argc == 3)
        return vorn::Scroll(folder);
    if (mode == "save-whole" && argc == 4)
        return vorn::SaveWhole(folder, std::atoi(argv[3]));
    if (mode == "save" && argc == 4)
        return vorn::Save(folder, std::atoi(argv[3]));
    if (mode == "read")
        return vorn::Read(folder, argc > 3 ? std::atoi(argv[3]) : 5);
    std::fprintf(
        stderr,
        "usage: %s write FOLDER MEGABYTES | open FOLDER | open-whole FOLDER | scroll FOLDER | "
        "read FOLDER [RUNS]\n",
        argv[0]);
    return 2;
}
