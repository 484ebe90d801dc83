#pragma once

#include <QObject>

class QSocketNotifier;

namespace vorn {

// Turns SIGTERM (how the system ends programs at shutdown) and SIGINT into a signal on the
// window thread, so the program can save and end as if the person had chosen Exit.
class TTerminationWatcher : public QObject
{
    Q_OBJECT
public:
    explicit TTerminationWatcher(QObject* parent = nullptr);
    ~TTerminationWatcher() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vorn
