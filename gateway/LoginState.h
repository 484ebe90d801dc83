#pragma once

#include <atomic>

namespace vorn {

// The connection's login state. Workers and the window thread read and write it directly;
// every read and write is atomic.
enum class LoginState : int
{
    None,
    Connecting,
    Offline,
    Online,
    Away,
    Dnd
};

class TLoginState
{
public:
    LoginState Get() const { return state_.load(std::memory_order_acquire); }
    void Set(LoginState s) { state_.store(s, std::memory_order_release); }
    // Only "offline" counts as offline: the empty state before the first attempt does not.
    bool IsOffline() const { return Get() == LoginState::Offline; }
    // Logged in, in any presence: lines may be sent.
    bool IsLoggedIn() const
    {
        const LoginState s = Get();
        return s == LoginState::Online || s == LoginState::Away || s == LoginState::Dnd;
    }

private:
    std::atomic<LoginState> state_{LoginState::None};
};

} // namespace vorn
