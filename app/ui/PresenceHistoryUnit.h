#pragma once

#include "app/PresenceTimeline.h"

#include <QByteArray>
#include <QColor>
#include <QWidget>
#include <functional>

class QLabel;
class QTableWidget;

namespace vorn {

class TPresenceRecorder;

inline constexpr int kPresenceHistoryDays = 30;

QColor ChartStateColor(TChartState state);

// One row a day, the time of day across, coloured by presence; the newest day at the bottom.
class TPresenceChart : public QWidget
{
    Q_OBJECT
public:
    explicit TPresenceChart(QWidget* parent = nullptr);
    void SetDays(QList<TDayStrip> days);
    const QList<TDayStrip>& Days() const { return days_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<TDayStrip> days_;
};

// "Presence history": a user's last days from the presence log, as a chart and a table of
// sessions. Not modal; it follows new changes of the user it shows.
class TPresenceHistoryForm : public QWidget
{
    Q_OBJECT
public:
    // now: UTC seconds (tests fix it); the zone the days are cut in.
    TPresenceHistoryForm(const TPresenceRecorder& recorder, std::function<qint64()> now,
                         const QTimeZone& zone, QWidget* parent = nullptr);

    void ShowUser(const QByteArray& name);
    void Refresh();
    const QByteArray& User() const { return user_; }
    TPresenceChart* Chart() const { return chart_; }
    QTableWidget* Sessions() const { return sessions_; }

private:
    const TPresenceRecorder& recorder_;
    std::function<qint64()> now_;
    QTimeZone zone_;
    QByteArray user_;
    QLabel* title_;
    TPresenceChart* chart_;
    QTableWidget* sessions_;
};

} // namespace vorn
