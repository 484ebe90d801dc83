#include "conversations/HistoryReader.h"

#include "conversations/HistoryLog.h"
#include "platform/Synchronize.h"

namespace vorn {

THistoryReader::THistoryReader(Deliver deliver) : deliver_(std::move(deliver)) {}

THistoryReader::~THistoryReader()
{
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
        const qint64 end = request.end >= 0 ? std::min(request.end, size) : size;
        qint64 start = request.start;
        if (start < 0)
            start = result.headerEnd > 0
                        ? EarlierBlockStart(read, result.headerEnd, end, request.limits)
                        : 0;
        result.block = ReadHistoryBlock(read, result.headerEnd, std::min(start, end), end);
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
