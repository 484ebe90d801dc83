/*
 * Plays back scripted echo results across threads. Push queues a result and writes a byte to a
 * pipe; Echo notes the host, polls the pipe and the cancel descriptor together, then takes one
 * byte and one result. The mutex guards the queue and the host list and is not held during the
 * wait, so other threads can push and count meanwhile.
 */
#include "support/ScriptedEchoer.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace vorn::test {

// Each pushed result is one byte in the pipe, so the wait can watch it beside the cancel signal.
TScriptedEchoer::TScriptedEchoer(int cancelFd, std::atomic<bool>* cancelledInWait)
    : cancelFd_(cancelFd), cancelledInWait_(cancelledInWait)
{
    if (pipe2(pipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
}

TScriptedEchoer::~TScriptedEchoer()
{
    close(pipe_[0]);
    close(pipe_[1]);
}

void TScriptedEchoer::Push(const TEchoResult& result)
{
    {
        // The result is queued before its byte is written, so whoever reads a byte finds a result
        // in the queue.
        std::lock_guard lock(mutex_);
        script_.push_back(result);
    }
    const char one = 1;
    while (write(pipe_[1], &one, 1) < 0 && errno == EINTR) {
    }
}

TEchoResult TScriptedEchoer::Echo(const QByteArray& host, int timeoutMs)
{
    {
        std::lock_guard lock(mutex_);
        hosts_.append(host);
    }
    pollfd watched[2] = {{pipe_[0], POLLIN, 0}, {cancelFd_, POLLIN, 0}};
    int ready;
    do {
        ready = poll(watched, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return TEchoResult::Lost();
    // Cancel wins when both are ready; the pushed byte and its result then stay for a later call.
    if (watched[1].revents != 0) {
        if (cancelledInWait_)
            *cancelledInWait_ = true;
        return TEchoResult::Cancelled();
    }
    char one;
    while (read(pipe_[0], &one, 1) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    const TEchoResult result = script_.front();
    script_.pop_front();
    return result;
}

int TScriptedEchoer::Calls() const
{
    std::lock_guard lock(mutex_);
    return int(hosts_.size());
}

QList<QByteArray> TScriptedEchoer::Hosts() const
{
    std::lock_guard lock(mutex_);
    return hosts_;
}

} // namespace vorn::test
