#pragma once

#include <QtGlobal>

namespace vorn::test {

// A loopback port where every connection is refused, for as long as this lives: a socket is
// bound to it and never listens. A port merely closed again could be taken by another test
// running beside this one, which would then answer.
class RefusingPort
{
public:
    RefusingPort(); // throws std::runtime_error when no socket can be bound
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

} // namespace vorn::test
