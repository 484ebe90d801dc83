#pragma once

#include "gateway/ConsoleLog.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QTreeView;

namespace vorn {

class TCommandQueue;
class TConsoleLogView;

// "Console": the lines received from the gateway, the command queue, and a field that puts
// typed commands at the head of the queue. Created hidden at start and kept for the whole run;
// closing it only hides it. Waking the send worker on a queue change is the queue's
// commandAdded signal, not this window's business.
class TConsoleForm : public QWidget
{
    Q_OBJECT
public:
    // With a log of its own.
    explicit TConsoleForm(TCommandQueue* queue, QWidget* parent = nullptr);
    // Showing a log that outlives it and was kept before it was made (not owned).
    TConsoleForm(TCommandQueue* queue, TConsoleLogModel* log, QWidget* parent = nullptr);

    // The current line of the receive loop, as a new last line of the log.
    void LogReceivedLine(const QByteArray& line);

    TConsoleLogModel& Log() { return *log_; }
    const TConsoleLogModel& Log() const { return *log_; }
    TConsoleLogView* LogMemo() const { return logMemo_; }
    QTreeView* CmdQueue() const { return cmdQueue_; }
    QLineEdit* CmdEdit() const { return cmdEdit_; }

    // True when the key was the field's Enter or Escape.
    bool CmdEditKeyDown(int key);
    void CmdQueueResize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCommandQueue* queue_;
    std::unique_ptr<TConsoleLogModel> ownLog_;
    TConsoleLogModel* log_;
    TConsoleLogView* logMemo_;
    QTreeView* cmdQueue_;
    QLabel* commandLabel_;
    QLineEdit* cmdEdit_;
};

} // namespace vorn
