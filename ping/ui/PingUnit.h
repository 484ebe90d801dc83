#pragma once

#include "ping/PingHistory.h"
#include "ping/PingSeries.h"
#include "ping/PingStats.h"
#include "platform/Echoer.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace vorn {

class TPingGraph;
class TRowListView;

// The ping thread's error box: "Ping error" with the message's text and an error icon. Called
// on the ping thread, it returns once the box has been dismissed.
void ShowPingError(TPingMessage message);

// "Ping details": the statistics and the history of the pinging since its last Reset. Created
// hidden at start and kept for the whole run; closing it only hides it, with its figures.
class TPingForm : public QWidget
{
    Q_OBJECT
public:
    using TClock = std::function<QDateTime()>;

    explicit TPingForm(QWidget* parent = nullptr);

    void SetClock(TClock clock); // local time unless a test sets another
    void SetLocale(const TPingLocale& locale);

    // The ping update's part in this window: the statistics, the loss run, a history line and
    // a point of the graph.
    void PingUpdate(const TPingResult& result);
    // Disconnections, marked on the graph at this moment.
    void GatewayWentOffline();
    void PingNotSent();
    // Fresh figures from now on; the loss run goes on.
    void ResetButtonClick();
    void OKButtonClick();
    // True when the key was the OK button's Escape (closes), Enter or Return (clicks).
    bool OKButtonKeyDown(int key);

    const TPingTally& Tally() const { return tally_; }
    const TPingHistoryModel& History() const { return history_; }
    const TPingSeries& Series() const { return series_; }
    TRowListView* PingMemo() const { return pingMemo_; }
    TPingGraph* Graph() const { return graph_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ShowFigures();

    TClock clock_;
    TPingLocale locale_;
    TPingTally tally_;
    TPingHistoryModel history_;
    TPingSeries series_;

    TRowListView* pingMemo_ = nullptr;
    QLabel* startedLabel_ = nullptr;
    QLabel* averageLabel_ = nullptr;
    QLabel* lowestLabel_ = nullptr;
    QLabel* highestLabel_ = nullptr;
    QLabel* jitterLabel_ = nullptr;
    QLabel* transmittedLabel_ = nullptr;
    QLabel* receivedLabel_ = nullptr;
    QLabel* lostLabel_ = nullptr;
    QLabel* lossLabel_ = nullptr;
    QLabel* discsLabel_ = nullptr;
    TPingGraph* graph_ = nullptr;
    QPushButton* lastHourButton_ = nullptr;
    QPushButton* wholeRunButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

} // namespace vorn
