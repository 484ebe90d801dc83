#include "support/Recorders.h"

namespace vorn::test {

MessageRecorder::MessageRecorder(MsgResult answer)
{
    // The handler captures this, so it must be replaced before the recorder is gone.
    previous_ = SetMessageHandler([this, answer](const TMessageRequest& r) {
        messages.append(r);
        return answer;
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageHandler(previous_);
}

void RecordingTray::Add()
{
    ++adds;
    present = true;
}

void RecordingTray::Update(const QIcon& icon, const QString& tip)
{
    (present ? tips : unshownTips).append(tip);
    if (present)
        icons.append(icon.cacheKey());
}

void RecordingTray::Remove()
{
    ++removes;
    present = false;
}

} // namespace vorn::test
