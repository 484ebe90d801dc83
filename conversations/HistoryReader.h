#pragma once

#include "conversations/HistoryBlocks.h"
#include "platform/WorkerThread.h"

#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace vorn {

// Reads blocks of a history log on a worker and hands each, parsed, to the window thread.
class THistoryReader final : public TWorkerThread
{
public:
    struct TRequest
    {
        quint64 generation = 0; // handed back, so that an answer for a log no longer shown is told
        QString path;
        qint64 headerEnd = -1; // -1: not known yet, found first
        qint64 start = -1;     // -1: the block that ends at `end` (EarlierBlockStart)
        qint64 end = -1;       // -1: the file's end
        bool forward = false;  // the block that begins at `start` (LaterBlockEnd)
        qint64 at = -1;        // >= 0: the block from the conversation that holds this offset
        THistoryBlockLimits limits;
    };
    struct TResult
    {
        quint64 generation = 0;
        qint64 headerEnd = 0;
        qint64 size = 0; // the file's, when it was read
        THistoryBlock block;
        QString error; // the block is empty when it is set
    };
    using Deliver = std::function<void(TResult& result)>;

    // deliver runs on the window thread.
    explicit THistoryReader(Deliver deliver);
    ~THistoryReader() override;

    // Reads the block next; a request not yet begun is dropped for it.
    void Request(TRequest request);

    // The reading itself, as the worker does it.
    static TResult Read(const TRequest& request);

private:
    void Execute() override;

    Deliver deliver_;
    std::mutex mutex_;
    std::optional<TRequest> next_;
};

} // namespace vorn
