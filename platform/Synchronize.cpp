#include "platform/Synchronize.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QtGlobal>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vorn {
namespace {

enum class StepState
{
    Pending,
    Running,
    Done,
    Refused
};

struct HandedStep
{
    // The caller's own step: it stays alive while the caller waits, and the caller waits until
    // the state leaves Pending and Running, so it is never run after that.
    const std::function<void()>* run;
    std::thread::id owner;
    StepState state = StepState::Pending;
};

struct Hub
{
    std::mutex mutex;
    std::condition_variable changed;
    bool shuttingDown = false;
    std::vector<std::shared_ptr<HandedStep>> pending;
    std::unordered_set<std::thread::id> refused;
    std::thread::id windowThread;
    StepErrorHandler errorHandler;
    QObject* dispatcher = nullptr;
    std::vector<std::function<void()>> posted; // Post's steps, oldest first
    QObject* postDispatcher = nullptr;
};

// Never destroyed: workers still blocked here when the process ends must not find it gone.
Hub& TheHub()
{
    static Hub* const hub = new Hub;
    return *hub;
}

// Requires the hub's mutex.
void RefuseAll(Hub& hub)
{
    for (const auto& handed : hub.pending)
        handed->state = StepState::Refused;
    hub.pending.clear();
    hub.changed.notify_all();
}

// The message of what the step threw, or none.
std::optional<QString> RunCatching(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
    return std::nullopt;
}

void ReportStepError(const QString& message)
{
    StepErrorHandler handler;
    {
        Hub& hub = TheHub();
        std::lock_guard lock(hub.mutex);
        handler = hub.errorHandler;
    }
    if (handler)
        handler(message);
    else
        qCritical("Error in a step handed to the window thread: %s", qUtf8Printable(message));
}

// Each hand-over lists one step and posts one event; a refused step leaves the list but its
// event stays queued, so there are never fewer events coming than steps listed. Each event runs
// the oldest step, so steps run in the order they were handed over.
void RunOldestStep()
{
    Hub& hub = TheHub();
    std::shared_ptr<HandedStep> handed;
    {
        std::lock_guard lock(hub.mutex);
        if (hub.pending.empty())
            return;
        handed = std::move(hub.pending.front());
        hub.pending.erase(hub.pending.begin());
        handed->state = StepState::Running;
    }

    const std::optional<QString> failure = RunCatching(*handed->run);
    {
        std::lock_guard lock(hub.mutex);
        handed->state = StepState::Done;
        hub.changed.notify_all();
    }
    if (failure)
        ReportStepError(*failure);
}

QEvent::Type HandOverEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Receives the hand-over events on the window thread. It is the application's child, made by
// the application's start-up, so it lives on the window thread and goes with the application.
class Dispatcher : public QObject
{
public:
    using QObject::QObject;
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    ~Dispatcher() override
    {
        // Events still queued are dropped with this object: let their steps go.
        Hub& hub = TheHub();
        std::lock_guard lock(hub.mutex);
        if (hub.dispatcher == this)
            hub.dispatcher = nullptr;
        RefuseAll(hub);
    }

protected:
    // Only hand-over events are posted here. The event itself is not read: it was made on
    // another thread, and the thread sanitizer cannot see how Qt passed it on.
    void customEvent(QEvent*) override { RunOldestStep(); }
};

// Runs the oldest posted step for each of its events, as Dispatcher does for handed-over ones.
class PostDispatcher : public QObject
{
public:
    using QObject::QObject;
    PostDispatcher(const PostDispatcher&) = delete;
    PostDispatcher& operator=(const PostDispatcher&) = delete;

    ~PostDispatcher() override
    {
        Hub& hub = TheHub();
        std::lock_guard lock(hub.mutex);
        if (hub.postDispatcher == this)
            hub.postDispatcher = nullptr;
        hub.posted.clear();
    }

protected:
    void customEvent(QEvent*) override
    {
        Hub& hub = TheHub();
        std::function<void()> step;
        {
            std::lock_guard lock(hub.mutex);
            if (hub.posted.empty() || hub.shuttingDown)
                return;
            step = std::move(hub.posted.front());
            hub.posted.erase(hub.posted.begin());
        }
        if (const std::optional<QString> failure = RunCatching(step))
            ReportStepError(*failure);
    }
};

void MakeDispatcher()
{
    auto* dispatcher = new Dispatcher(QCoreApplication::instance());
    auto* postDispatcher = new PostDispatcher(QCoreApplication::instance());
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    hub.dispatcher = dispatcher;
    hub.postDispatcher = postDispatcher;
    hub.windowThread = std::this_thread::get_id(); // the application's thread creates it
}

std::thread::id WindowThread()
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    return hub.windowThread;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(MakeDispatcher)

bool Synchronize(const std::function<void()>& step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;

    const std::thread::id self = std::this_thread::get_id();
    if (self == WindowThread()) {
        if (IsShuttingDown())
            return false;
        step();
        return true;
    }

    Hub& hub = TheHub();
    auto handed = std::make_shared<HandedStep>(HandedStep{&step, self});
    std::unique_lock lock(hub.mutex);
    if (hub.shuttingDown || hub.dispatcher == nullptr || hub.refused.count(self) != 0)
        return false;
    hub.pending.push_back(handed);
    // A bare event carries nothing: the step travels under the hub's lock, which the thread
    // sanitizer sees (it cannot see the locks inside Qt's event queue). Posting under the lock
    // keeps the dispatcher from going meanwhile.
    QCoreApplication::postEvent(hub.dispatcher, new QEvent(HandOverEvent()));
    hub.changed.wait(lock, [&] {
        return handed->state == StepState::Done || handed->state == StepState::Refused;
    });
    return handed->state == StepState::Done;
}

void Post(std::function<void()> step)
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    if (hub.shuttingDown || hub.postDispatcher == nullptr)
        return;
    hub.posted.push_back(std::move(step));
    QCoreApplication::postEvent(hub.postDispatcher, new QEvent(HandOverEvent()));
}

void RunAsHandedStep(const std::function<void()>& part)
{
    if (const std::optional<QString> failure = RunCatching(part))
        ReportStepError(*failure);
}

void BeginShutdown()
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    hub.shuttingDown = true;
    RefuseAll(hub);
    hub.posted.clear();
}

bool IsShuttingDown()
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    return hub.shuttingDown;
}

void ResetShutdownForTests()
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    hub.shuttingDown = false;
}

StepErrorHandler SetStepErrorHandler(StepErrorHandler handler)
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    return std::exchange(hub.errorHandler, std::move(handler));
}

void RefuseStepsOf(std::thread::id thread)
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    hub.refused.insert(thread);
    std::vector<std::shared_ptr<HandedStep>> kept;
    for (auto& handed : hub.pending) {
        if (handed->owner == thread)
            handed->state = StepState::Refused;
        else
            kept.push_back(std::move(handed));
    }
    hub.pending = std::move(kept);
    hub.changed.notify_all();
}

void AllowStepsOf(std::thread::id thread)
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    hub.refused.erase(thread);
}

std::size_t PendingStepsForTests()
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    return hub.pending.size();
}

} // namespace vorn
