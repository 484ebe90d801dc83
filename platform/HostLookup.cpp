/*
 * Finds a host's IPv4 address while the caller goes on. Start finishes a name that needs no
 * resolver at once and gives any other to a detached thread; both ways end in Finish, which stores
 * the answer and then makes the eventfd readable. The caller waits for that descriptor before it
 * reads the answer.
 */
#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netdb.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vorn {

std::shared_ptr<THostLookup> THostLookup::Start(const QByteArray& host)
{
    const int doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (doneFd < 0)
        return nullptr;
    // The private constructor rules out make_shared. From here on the destructor closes the
    // descriptor, whichever way Start returns.
    std::shared_ptr<THostLookup> lookup(new THostLookup(doneFd));
    // The system would read a name only up to its NUL, and look up another host.
    if (host.isEmpty() || host.contains('\0')) {
        lookup->Finish(std::nullopt, EAI_NONAME);
        return lookup;
    }
    in_addr literal{};
    if (::inet_pton(AF_INET, host.constData(), &literal) == 1) {
        lookup->Finish(literal, 0);
        return lookup;
    }
    try {
        // The thread holds its own reference and its own copy of the name, so the descriptor stays
        // open for Finish even when the caller has let go.
        std::thread([lookup, name = host.toStdString()] {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM; // one entry per address instead of one per type
            addrinfo* results = nullptr;
            const int error = ::getaddrinfo(name.c_str(), nullptr, &hints, &results);
            std::optional<in_addr> address;
            for (const addrinfo* each = error == 0 ? results : nullptr; each && !address;
                 each = each->ai_next) {
                if (each->ai_family == AF_INET && each->ai_addr)
                    address = reinterpret_cast<const sockaddr_in*>(each->ai_addr)->sin_addr;
            }
            if (results != nullptr)
                ::freeaddrinfo(results);
            // A lookup that succeeds without a usable entry still reports a code, so error 0 goes
            // only with an address.
            lookup->Finish(address, address ? 0 : (error != 0 ? error : EAI_NONAME));
        }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return lookup;
}

void THostLookup::Finish(std::optional<in_addr> address, int error)
{
    {
        const std::lock_guard lock(mutex_);
        address_ = address;
        error_ = error;
    }
    const std::uint64_t one = 1;
    if (::write(doneFd_, &one, sizeof one) < 0) {
        // Only a full counter fails, and it stays readable then.
    }
}

THostLookup::~THostLookup()
{
    ::close(doneFd_);
}

std::optional<in_addr> THostLookup::Address() const
{
    const std::lock_guard lock(mutex_);
    return address_;
}

int THostLookup::Error() const
{
    const std::lock_guard lock(mutex_);
    return error_;
}

} // namespace vorn
