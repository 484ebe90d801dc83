#pragma once

#include <QString>

namespace vorn {

// A lock that lets one process per desktop session hold a name. The system releases it when the
// holder ends, however it ends, so a killed instance never blocks the next start.
class TSingleInstance
{
public:
    // lockDir: where the lock lives; empty means the session's runtime folder
    // ($XDG_RUNTIME_DIR, else the temporary folder with the user id in the name). The desktop
    // session (X display or Wayland display) is part of the lock's name.
    explicit TSingleInstance(const QString& name, const QString& lockDir = {});
    ~TSingleInstance(); // releases the lock if held

    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // True when this process now holds the lock; false when another process holds it, or when
    // the lock file cannot be used (then ErrorString() says why).
    bool TryAcquire();
    QString ErrorString() const { return error_; }
    bool Held() const { return fd_ >= 0; }
    QString LockPath() const { return path_; }

private:
    QString path_;
    QString error_;
    int fd_ = -1;
};

} // namespace vorn
