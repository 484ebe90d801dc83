#pragma once

#include <QByteArray>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>

namespace vorn {

// A lookup of a host's first IPv4 address. The system's lookup cannot be interrupted, so it runs
// on a thread of its own that reports through an eventfd: a caller that gives up (a closed
// connection, the program ending) goes on at once and leaves the thread to finish into the
// shared state.
class THostLookup
{
public:
    // nullptr when no thread or descriptor could be had. A dotted address is its own answer,
    // and an empty name or one holding a NUL names no host: those end at once, with no thread.
    static std::shared_ptr<THostLookup> Start(const QByteArray& host);

    THostLookup(const THostLookup&) = delete;
    THostLookup& operator=(const THostLookup&) = delete;
    ~THostLookup();

    // Readable once the lookup has ended.
    int DoneFd() const { return doneFd_; }
    // Once DoneFd is readable: the address, or none with the system's reason (an EAI_ code).
    std::optional<in_addr> Address() const;
    int Error() const;

private:
    explicit THostLookup(int doneFd) : doneFd_(doneFd) {}
    void Finish(std::optional<in_addr> address, int error);

    int doneFd_;
    mutable std::mutex mutex_;
    std::optional<in_addr> address_;
    int error_ = 0;
};

} // namespace vorn
