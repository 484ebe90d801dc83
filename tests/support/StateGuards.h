#pragma once

// Guards for process-wide state a test changes: each saves it when made and puts it back when
// destroyed, so that a test ending early on a failed assertion leaves it as it found it.
#include "config/Settings.h"
#include "config/Timing.h"
#include "platform/Synchronize.h"

#include <QByteArray>
#include <optional>
#include <type_traits>
#include <utility>

namespace vorn::test {

class TTimingsGuard
{
public:
    TTimingsGuard() : saved_(Timings()) {}
    explicit TTimingsGuard(const TTimings& timings) : TTimingsGuard() { SetTimings(timings); }
    ~TTimingsGuard() { SetTimings(saved_); }
    TTimingsGuard(const TTimingsGuard&) = delete;
    TTimingsGuard& operator=(const TTimingsGuard&) = delete;

private:
    TTimings saved_;
};

class TSettingsGuard
{
public:
    TSettingsGuard() : saved_(CurrentSettings().Snapshot()) {}
    explicit TSettingsGuard(const TSettings& settings) : TSettingsGuard()
    {
        CurrentSettings().Assign(settings);
    }
    ~TSettingsGuard() { CurrentSettings().Assign(saved_); }
    TSettingsGuard(const TSettingsGuard&) = delete;
    TSettingsGuard& operator=(const TSettingsGuard&) = delete;

private:
    TSettings saved_;
};

// For a seam of the shape `Handler SetXHandler(Handler)`, which returns the one it replaces:
//   const THandlerGuard sounds(SetSoundHandler, [&](const QString& path, bool) { ... });
template <class Handler> class THandlerGuard
{
public:
    using Setter = Handler (*)(Handler);
    THandlerGuard(Setter set, std::type_identity_t<Handler> handler)
        : set_(set), previous_(set(std::move(handler)))
    {}
    ~THandlerGuard() { set_(std::move(previous_)); }
    THandlerGuard(const THandlerGuard&) = delete;
    THandlerGuard& operator=(const THandlerGuard&) = delete;

private:
    Setter set_;
    Handler previous_;
};

// Lets handed-over steps run again, once the test that began the program's shutdown ends.
class TShutdownGuard
{
public:
    TShutdownGuard() = default;
    ~TShutdownGuard() { ResetShutdownForTests(); }
    TShutdownGuard(const TShutdownGuard&) = delete;
    TShutdownGuard& operator=(const TShutdownGuard&) = delete;
};

// One environment variable set (or, with nullopt, unset) for the guard's life.
class TEnvironmentGuard
{
public:
    TEnvironmentGuard(const char* name, const std::optional<QByteArray>& value)
        : name_(name),
          saved_(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                 : std::nullopt)
    {
        Set(value);
    }
    ~TEnvironmentGuard() { Set(saved_); }
    TEnvironmentGuard(const TEnvironmentGuard&) = delete;
    TEnvironmentGuard& operator=(const TEnvironmentGuard&) = delete;

private:
    void Set(const std::optional<QByteArray>& value) const
    {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    const char* name_;
    std::optional<QByteArray> saved_;
};

} // namespace vorn::test
