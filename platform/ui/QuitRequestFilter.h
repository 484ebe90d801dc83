#pragma once

#include <QObject>
#include <functional>

namespace vorn {

// Hands a request to quit that reaches the application object (the session manager's "die" at
// the end of a desktop session arrives as one) to `handler` first. The handler returns true when
// it has taken the request over; otherwise Qt's own handling goes on, which closes every window
// and ends the main loop. Installed on the application object.
class TQuitRequestFilter : public QObject
{
public:
    explicit TQuitRequestFilter(std::function<bool()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> handler_;
};

} // namespace vorn
