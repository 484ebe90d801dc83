/*
 * Turns the presence changes kept by the recorder into a month chart and a session table for one
 * user. Refresh is the hub: it reads the store from the first day's midnight, makes spans of the
 * changes, and feeds the same spans to the day strips of the chart and to the session rows.
 * ShowUser and the recorder's two signals lead to it, so the chart only keeps and paints the
 * strips it was last given. Day borders and the times shown both follow the form's zone, while the
 * store is asked in UTC seconds.
 */
#include "app/ui/PresenceHistoryUnit.h"

#include "app/PresenceRecorder.h"
#include "config/WireText.h"
#include "formats/CodePage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

namespace vorn {

namespace {

// Pixel sizes shared by sizeHint and paintEvent; a change to the painted layout has to keep both
// in step, or the legend is cut off.
constexpr int kLabelWidth = 84;
constexpr int kHourHeight = 16;
constexpr int kRowHeight = 12;
constexpr int kRowGap = 2;
constexpr int kLegendHeight = 22;

QString Latin(const QByteArray& text)
{
    return QString::fromLatin1(text);
}

} // namespace

// Offline leaves the switch and takes the grey at the end, as would a value outside the
// enumeration.
QColor ChartStateColor(TChartState state)
{
    switch (state) {
    case TChartState::Online:
        return {0x3c, 0xb3, 0x4a};
    case TChartState::Away:
        return {0xe8, 0xc2, 0x1a};
    case TChartState::Dnd:
        return {0xd6, 0x3a, 0x30};
    case TChartState::InGame:
        return {0x34, 0x7d, 0xd0};
    case TChartState::Offline:
        break;
    }
    return {0xdc, 0xdc, 0xdc};
}

TPresenceChart::TPresenceChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PresenceChart"));
    // Rows have a fixed height and the chart doesn't scroll, so the layout must not squeeze it
    // below the full 16 + 30 * 14 + 22 + 6 = 464 pixels.
    setMinimumHeight(sizeHint().height());
}

void TPresenceChart::SetDays(QList<TDayStrip> days)
{
    days_ = std::move(days);
    update();
}

QSize TPresenceChart::sizeHint() const
{
    return {kLabelWidth + 24 * 26,
            kHourHeight + kPresenceHistoryDays * (kRowHeight + kRowGap) + kLegendHeight + 6};
}

void TPresenceChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const int left = kLabelWidth;
    const int width = std::max(1, this->width() - left - 8);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    p.setFont(small);
    p.setPen(palette().text().color());
    for (int h = 0; h <= 24; h += 3) {
        const int x = left + width * h / 24;
        p.drawText(QRect(x - 20, 0, 40, kHourHeight), Qt::AlignCenter,
                   QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    }
    const QLocale c = QLocale::c();
    int y = kHourHeight;
    for (const TDayStrip& d : days_) {
        p.setPen(palette().text().color());
        p.drawText(QRect(0, y - 1, left - 6, kRowHeight + 2), Qt::AlignRight | Qt::AlignVCenter,
                   c.toString(d.day, QStringLiteral("ddd d MMM")));
        // The whole day is painted as offline first, so time that no piece covers reads as
        // offline.
        p.fillRect(QRect(left, y, width, kRowHeight), ChartStateColor(TChartState::Offline));
        for (const TStripPiece& piece : d.pieces) {
            // Positions are fractions of the day's own length: at a width of 600, a piece from a
            // quarter to half of the day runs from left + 150 to left + 300. The product is taken
            // in 64 bits before dividing.
            const int x0 = left + int(qint64(width) * piece.from / d.length);
            const int x1 = left + int(qint64(width) * piece.to / d.length);
            // A piece too short for a pixel still gets one, so a brief visit stays visible.
            p.fillRect(QRect(x0, y, std::max(1, x1 - x0), kRowHeight),
                       ChartStateColor(piece.state));
        }
        y += kRowHeight + kRowGap;
    }
    // The hour lines come after the strips, or the strips would cover them. Here y is already one
    // row step past the last strip, hence the gap taken off.
    p.setPen(palette().mid().color());
    for (int h = 0; h <= 24; h += 3) {
        const int x = left + width * h / 24;
        p.drawLine(x, kHourHeight - 2, x, y - kRowGap);
    }
    int x = left;
    y += 6;
    // Relies on the states being numbered from 0 without holes up to kChartStates.
    for (int s = 0; s < kChartStates; ++s) {
        const auto state = TChartState(s);
        p.fillRect(QRect(x, y + 3, 12, 12), ChartStateColor(state));
        p.setPen(palette().text().color());
        const QString name = Latin(ChartStateName(state));
        const int w = p.fontMetrics().horizontalAdvance(name);
        p.drawText(QRect(x + 16, y, w + 4, 18), Qt::AlignLeft | Qt::AlignVCenter, name);
        x += 16 + w + 18;
    }
}

// The recorder is held by reference and must outlive the form.
TPresenceHistoryForm::TPresenceHistoryForm(const TPresenceRecorder& recorder,
                                           std::function<qint64()> now, const QTimeZone& zone,
                                           QWidget* parent)
    : QWidget(parent, Qt::Window), recorder_(recorder), now_(std::move(now)), zone_(zone),
      title_(new QLabel(this)), chart_(new TPresenceChart(this)),
      sessions_(new QTableWidget(0, 5, this))
{
    setObjectName(QStringLiteral("PresenceHistoryForm"));
    title_->setTextFormat(Qt::PlainText);
    sessions_->setObjectName(QStringLiteral("PresenceSessions"));
    sessions_->setHorizontalHeaderLabels({QStringLiteral("From"), QStringLiteral("To"),
                                          QStringLiteral("Length"), QStringLiteral("Presence"),
                                          QStringLiteral("Place")});
    sessions_->horizontalHeader()->setStretchLastSection(true);
    sessions_->verticalHeader()->hide();
    sessions_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    sessions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sessions_->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(chart_);
    layout->addWidget(sessions_, 1);
    resize(760, 640);
    // A hidden form skips the update and stays as it was until the next Refresh.
    connect(&recorder_, &TPresenceRecorder::recorded, this, [this](const QByteArray& name) {
        if (name == user_ && isVisible())
            Refresh();
    });
    // Runs even when hidden, since the title may still say that the log is being read; with no
    // user chosen there is nothing to fill.
    connect(&recorder_, &TPresenceRecorder::loaded, this, [this] {
        if (!user_.isEmpty())
            Refresh();
    });
}

// The name is stored before Refresh, which reads it. The window is not shown here; that is left to
// the caller.
void TPresenceHistoryForm::ShowUser(const QByteArray& name)
{
    user_ = name;
    setWindowTitle(QStringLiteral("Presence history - ") + WireToDisplay(name));
    Refresh();
}

void TPresenceHistoryForm::Refresh()
{
    // An empty clock function falls back to the system time. It is read once, so the chart, the
    // table and the open session agree on the same moment.
    const qint64 now = now_ ? now_() : QDateTime::currentSecsSinceEpoch();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(now, zone_);
    const QDate last = local.date();
    // Today counts as one of the 30 days, so 29 are subtracted: with 30 June as the last day, the
    // first is 1 June.
    const QDate first = last.addDays(1 - kPresenceHistoryDays);
    const qint64 from = QDateTime(first, QTime(0, 0), zone_).toSecsSinceEpoch();
    const QList<TPresenceSpan> spans = PresenceSpans(recorder_.Store().ChangesOf(user_, from), now);
    title_->setText(recorder_.Loaded()
                        ? WireToDisplay(user_) +
                              QStringLiteral(": the last %1 days").arg(kPresenceHistoryDays)
                        : WireToDisplay(user_) + QStringLiteral(": reading the presence log..."));
    chart_->SetDays(DayStrips(spans, first, last, zone_));

    const QList<TPresenceSpan> sessions = PresenceSessions(spans);
    sessions_->setRowCount(int(sessions.size()));
    const auto moment = [&](qint64 t) {
        return Latin(MomentText(QDateTime::fromSecsSinceEpoch(t, zone_), local));
    };
    for (int r = 0; r < int(sessions.size()); ++r) {
        const TPresenceSpan& s = sessions[r];
        const QStringList cells{moment(s.from), s.open ? QStringLiteral("now") : moment(s.to),
                                Latin(DurationText(s.to - s.from)),
                                Latin(ChartStateName(ChartStateOf(s.presence, s.place))),
                                WireToDisplay(s.place)};
        // The cells stand in the order of the header labels. The table owns its items, and setItem
        // deletes the one it replaces, so repeated refreshes don't pile up.
        for (int col = 0; col < int(cells.size()); ++col)
            sessions_->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    sessions_->resizeColumnsToContents();
}

} // namespace vorn
