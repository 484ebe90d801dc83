/*
 * Paints a ping series as a graph with one column of figures per pixel. The clock and the chosen
 * span give a time window, the series sums its points into columns for it, and the highest reply
 * among them sets the scale before anything is plotted. The setters store a value and ask for a
 * repaint. Nothing here watches the series, so whoever appends to it has to call update().
 */
#include "ping/ui/PingGraph.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace vorn {
namespace {

constexpr int kLostTick = 6;

QString ClockText(qint64 ms, const QString& separator)
{
    const QTime t = QDateTime::fromMSecsSinceEpoch(ms).time();
    return QString::number(t.hour()).rightJustified(2, QLatin1Char('0')) + separator +
           QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
}

} // namespace

// Only a reference to the series is kept, so the series must outlive the widget.
TPingGraph::TPingGraph(const TPingSeries& series, QWidget* parent)
    : QWidget(parent), series_(series), clock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("Round trip in ms; red ticks: lost replies; orange bars: "
                              "disconnections and pings that could not be sent"));
}

void TPingGraph::SetClock(TClock clock)
{
    clock_ = std::move(clock);
    update();
}

void TPingGraph::SetTimeSeparator(const QString& separator)
{
    timeSeparator_ = separator;
    update();
}

void TPingGraph::SetSpan(TSpan span)
{
    span_ = span;
    update();
}

TPingGraph::TWindow TPingGraph::Shown() const
{
    const qint64 now = clock_();
    if (span_ == TSpan::LastHour)
        return {now - kHourMs, now};
    // A clock set back before the start gives an empty window, not a reversed one.
    return {series_.StartMs(), std::max(now, series_.StartMs())};
}

QRect TPingGraph::PlotRect() const
{
    const int textRow = fontMetrics().height();
    // Leaves a pixel for the frame on each side and a text row below for the two times.
    return rect().adjusted(1, 1, -1, -1 - textRow);
}

std::vector<TPingColumn> TPingGraph::Columns() const
{
    const TWindow w = Shown();
    return series_.Decimate(w.fromMs, w.toMs, PlotRect().width());
}

int TPingGraph::ScaleTop(const std::vector<TPingColumn>& columns)
{
    int highest = 0;
    for (const TPingColumn& c : columns) {
        if (c.replied)
            highest = std::max(highest, int(c.highest));
    }
    // 10, 20, 50, 100, 200, 500, ...; a round trip is kept below 65,536 ms.
    for (int decade = 10; decade < 100'000; decade *= 10) {
        // A highest reply of 137 passes 10, 20, 50 and 100 and stops at 200; with no reply at all
        // the scale is 10.
        for (const int step : {1, 2, 5}) {
            if (highest <= step * decade)
                return step * decade;
        }
    }
    return 100'000;
}

void TPingGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect plot = PlotRect();
    const TWindow w = Shown();
    const std::vector<TPingColumn> columns = series_.Decimate(w.fromMs, w.toMs, plot.width());
    const int top = ScaleTop(columns);
    // One less than the height, so that a reply equal to top lands on the plot's first row. With
    // 101 rows and a top of 200, 50 ms lies 25 pixels above the bottom.
    const int span = std::max(plot.height() - 1, 1);
    const auto y = [&](int ms) { return plot.bottom() - int(qint64(ms) * span / top); };

    p.setPen(QPen(palette().color(QPalette::Midlight), 1, Qt::DotLine));
    p.drawLine(plot.left(), y(top / 2), plot.right(), y(top / 2));

    std::vector<QLine> line;
    // A column adds at most two lines: the link from the previous replies and its own vertical
    // range.
    line.reserve(2 * columns.size());
    bool joined = false;
    int previousX = 0;
    int previousY = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const TPingColumn& c = columns[i];
        const int x = plot.left() + int(i);
        if (c.disconnected)
            p.fillRect(x, plot.top(), 1, plot.height(), DisconnectionColor());
        if (c.lost)
            p.fillRect(x, plot.top(), 1, kLostTick, LostColor());
        // A gap of plain time keeps the line; a lost echo or a disconnection breaks it.
        if (!c.replied) {
            // Once broken, the join stays broken through further empty columns until one with a
            // reply starts the line anew.
            joined = joined && !c.brokenAfter;
            continue;
        }
        if (joined && !c.brokenBefore)
            line.emplace_back(previousX, previousY, x, y(c.first));
        line.emplace_back(x, y(c.lowest), x, y(c.highest));
        joined = !c.brokenAfter;
        previousX = x;
        previousY = y(c.last);
    }
    p.setPen(QPen(LineColor(), 1));
    // Drawn after the loop, so that no bar or tick covers the line.
    p.drawLines(line.data(), int(line.size()));

    p.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics = fontMetrics();
    p.drawText(plot.left() + 2, plot.top() + metrics.ascent(),
               QString::number(top) + QStringLiteral("ms"));
    const int baseline = rect().bottom() - 1 - metrics.descent();
    p.drawText(plot.left() + 2, baseline, ClockText(w.fromMs, timeSeparator_));
    const QString to = ClockText(w.toMs, timeSeparator_);
    p.drawText(plot.right() - 1 - metrics.horizontalAdvance(to), baseline, to);
}

} // namespace vorn
