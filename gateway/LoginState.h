#pragma once

#include <QByteArray>
#include <atomic>

namespace vorn {

// The connection's login state. Workers and the window thread read and write it directly;
// every read and write is atomic. Compared as text elsewhere, so it converts to the state texts.
enum class LoginState : int
{
    None,
    Connecting,
    Offline,
    Online,
    Away,
    Dnd
};

QByteArray LoginStateText(LoginState s); // "", "connecting", "offline", "online", "away", "dnd"

class TLoginState
{
public:
    LoginState Get() const { return state_.load(std::memory_order_acquire); }
    void Set(LoginState s) { state_.store(s, std::memory_order_release); }
    QByteArray Text() const { return LoginStateText(Get()); }
    // Only "offline" counts as offline: the empty state before the first attempt does not.
    bool IsOffline() const { return Get() == LoginState::Offline; }

private:
    std::atomic<LoginState> state_{LoginState::None};
};

} // namespace vorn
