// One frame of the ping graph with a day of pinging (86,400 echoes, one a second, a lost one
// now and then and a few disconnections), the whole run shown, drawn into an image at the
// graph's size in the ping window and at a wide window's.
//
// Graph: the widget's own paint, which decimates the points to one column a pixel.
// Polyline: the floor a naive graph starts from, every point mapped to the same rectangle and
// drawn as one polyline, with nothing else on the image.
// Decimate: the columns alone, for a day and for a week: their cost follows the width.
#include "ping/PingSeries.h"
#include "ping/ui/PingGraph.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <benchmark/benchmark.h>
#include <vector>

namespace vorn {
namespace {

constexpr qint64 kStart = 1'700'000'000'000;
constexpr int kDay = 86'400;

TPingSeries Pinging(int seconds)
{
    TPingSeries s;
    s.Restart(kStart);
    for (int i = 0; i < seconds; ++i) {
        const qint64 at = kStart + qint64(i) * 1000;
        if (i % 5003 == 17)
            s.Append(at, TPingEvent::Offline);
        else if (i % 97 == 3)
            s.Append(at, TPingEvent::Lost);
        else
            s.Append(at, TPingEvent::Reply,
                     20 + int(qint64(i) * 7919 % 61) + (i % 600 == 0 ? 300 : 0));
    }
    return s;
}

const TPingSeries& Day()
{
    static const TPingSeries series = Pinging(kDay);
    return series;
}

const TPingSeries& Week()
{
    static const TPingSeries series = Pinging(7 * kDay);
    return series;
}

QSize SizeOf(const benchmark::State& state)
{
    return {int(state.range(0)), int(state.range(1))};
}

void BM_Graph(benchmark::State& state)
{
    const TPingSeries& series = Day();
    TPingGraph graph(series);
    graph.SetSpan(TPingGraph::TSpan::WholeRun);
    const qint64 end = series.TimeOf(series.Count() - 1);
    graph.SetClock([end] { return end; });
    graph.resize(SizeOf(state));
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        graph.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_Polyline(benchmark::State& state)
{
    const TPingSeries& series = Day();
    const QSize size = SizeOf(state);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const qint64 span = series.TimeOf(series.Count() - 1) - series.StartMs() + 1;
    QPolygon points;
    for (auto _ : state) {
        points.clear();
        int highest = 1;
        for (std::size_t i = 0; i < series.Count(); ++i)
            highest = std::max(highest, int(series.At(i).rttMs));
        for (std::size_t i = 0; i < series.Count(); ++i) {
            const TPingPoint& p = series.At(i);
            if (p.event != TPingEvent::Reply)
                continue;
            points.append(QPoint(int(qint64(p.atMs) * (size.width() - 1) / span),
                                 size.height() - 1 - p.rttMs * (size.height() - 1) / highest));
        }
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.setPen(QColor(0, 96, 192));
        painter.drawPolyline(points);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The columns alone, for the whole run in the graph's width: a day, and a week.
void BM_Decimate(benchmark::State& state)
{
    const TPingSeries& series = state.range(1) == 7 ? Week() : Day();
    const qint64 end = series.TimeOf(series.Count() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(series.Decimate(series.StartMs(), end, int(state.range(0))));
}

// The graph's place in the ping window, and a wide window.
BENCHMARK(BM_Graph)->Args({345, 148})->Args({900, 300})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polyline)->Args({345, 148})->Args({900, 300})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decimate)
    ->Args({343, 1})
    ->Args({898, 1})
    ->Args({343, 7})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn
