#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace vorn {

// Whether a message Qt logs says the connection to the display server is gone. Qt says so and
// ends the process at once (exit(1)) without returning to the event loop, so this message is
// the program's last chance to save.
bool IsDisplayLossMessage(QtMsgType type, const QString& message);

// While it lives, the display's loss runs `save` once on the window thread, right where Qt
// reports it and before the process goes. The display is gone by then: message boxes shown
// during the save go to the error output, answered as if closed. Other messages pass on to
// the handler that was installed before.
class TDisplayLossWatcher
{
public:
    explicit TDisplayLossWatcher(std::function<void()> save);
    ~TDisplayLossWatcher();
    TDisplayLossWatcher(const TDisplayLossWatcher&) = delete;
    TDisplayLossWatcher& operator=(const TDisplayLossWatcher&) = delete;
};

} // namespace vorn
