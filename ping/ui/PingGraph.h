#pragma once

#include "ping/PingSeries.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace vorn {

// The round trips of a series as a line, lost echoes as red ticks along the top and
// disconnections as orange bars, drawn from one column of figures per pixel: the cost of a
// frame follows the width, not the length of the run.
class TPingGraph : public QWidget
{
    Q_OBJECT
public:
    enum class TSpan
    {
        LastHour,
        WholeRun,
    };
    static constexpr qint64 kHourMs = 3'600'000;
    using TClock = std::function<qint64()>; // now, in ms since the epoch

    struct TWindow
    {
        qint64 fromMs;
        qint64 toMs; // both included
    };

    explicit TPingGraph(const TPingSeries& series, QWidget* parent = nullptr);

    void SetClock(TClock clock);
    void SetTimeSeparator(const QString& separator);
    void SetSpan(TSpan span);
    TSpan Span() const { return span_; }

    TWindow Shown() const;
    QRect PlotRect() const;
    // The columns a frame draws now, one per pixel of the plot's width.
    std::vector<TPingColumn> Columns() const;
    // The round figure the plot's top stands for: above every reply shown, at least 10 ms.
    static int ScaleTop(const std::vector<TPingColumn>& columns);

    static QColor LineColor() { return {0, 96, 192}; }
    static QColor LostColor() { return {208, 32, 32}; }
    static QColor DisconnectionColor() { return {248, 184, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TPingSeries& series_;
    TClock clock_;
    QString timeSeparator_ = QStringLiteral(":");
    TSpan span_ = TSpan::LastHour;
};

} // namespace vorn
