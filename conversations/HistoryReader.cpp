/*
 * Turns a request for part of a log into a parsed block on a worker and delivers it on the window
 * thread. Request leaves its request in a single slot under the mutex and wakes the worker;
 * Execute empties the slot, lets Read find the block's bounds and parse it, and passes the result
 * on through Synchronize. A failed read travels the same way, as a result with its error set.
 */
#include "conversations/HistoryReader.h"

#include "conversations/HistoryLog.h"
#include "platform/Synchronize.h"

#include <algorithm>

namespace vorn {

THistoryReader::THistoryReader(Deliver deliver) : deliver_(std::move(deliver)) {}

THistoryReader::~THistoryReader()
{
    // The worker uses deliver_, mutex_ and next_, so it must have ended before these members are
    // destroyed.
    Terminate();
    Wait();
}

void THistoryReader::Request(TRequest request)
{
    {
        const std::lock_guard lock(mutex_);
        next_ = std::move(request);
    }
    Resume();
}

THistoryReader::TResult THistoryReader::Read(const TRequest& request)
{
    TResult result;
    result.generation = request.generation;
    try {
        qint64 size = 0;
        const THistoryByteReader read = FileByteReader(request.path, size);
        result.size = size;
        result.headerEnd = request.headerEnd >= 0 ? request.headerEnd
                                                  : HistoryHeaderEnd(read, size, request.limits);
        const qint64 headerEnd = result.headerEnd;
        qint64 start = request.start;
        qint64 end = request.end >= 0 ? std::min(request.end, size) : size;
        if (headerEnd <= 0) {
            start = 0; // another writer's file: one block
            end = size;
        } else if (request.at >= 0 || request.forward) {
            if (request.at >= 0)
                start = ConversationStartAt(read, headerEnd, std::min(request.at, size),
                                            request.limits);
            // Offsets may not fit the file as it is now: with a header end of 300 and a size of
            // 1000, a start of 100 becomes 300 and one of 1200 becomes 1000.
            start = std::clamp<qint64>(start, headerEnd, size);
            end = LaterBlockEnd(read, start, size, request.limits);
        } else if (start < 0) {
            start = EarlierBlockStart(read, headerEnd, end, request.limits);
        }
        // A start past the end gives an empty range, not a negative one. As the block is assigned
        // last, a throw before it leaves the block empty.
        result.block = ReadHistoryBlock(read, headerEnd, std::min(start, end), end);
    } catch (const EHistoryError& e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

void THistoryReader::Execute()
{
    while (!Terminated()) {
        std::optional<TRequest> request;
        {
            const std::lock_guard lock(mutex_);
            // Leaves the slot empty, so a request made during Read waits there for the next round.
            request.swap(next_);
        }
        if (!request) {
            if (!Suspend())
                return;
            continue;
        }
        TResult result = Read(*request);
        if (!Synchronize([this, &result] { deliver_(result); }))
            return;
    }
}

} // namespace vorn
