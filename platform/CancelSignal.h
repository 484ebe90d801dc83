#pragma once

namespace vorn {

// A wake-up for blocking waits that poll() can watch. Once fired, Fd() stays readable for good,
// so every wait that watches it ends, the one under way and all later ones: meant for shutdown.
class TCancelSignal
{
public:
    TCancelSignal(); // throws std::system_error when no descriptor is left
    ~TCancelSignal();
    TCancelSignal(const TCancelSignal&) = delete;
    TCancelSignal& operator=(const TCancelSignal&) = delete;

    void Fire(); // from any thread, any number of times
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Whether fd (a TCancelSignal's, or any descriptor) is readable right now; false for fd < 0.
bool IsSignalled(int fd);

} // namespace vorn
