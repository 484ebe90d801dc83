#pragma once

#include "app/ui/Composition.h"
#include "app/ui/MainUnit.h"

#include <QString>
#include <memory>

namespace vorn::test {

// The options of a program for tests: Vorn.ini and a lock of its own in folder (so a test never
// meets a real instance), the given tray, and the loopback gateway's port.
TProgramOptions TestProgramOptions(const QString& folder, TTrayIcon* tray, quint16 port);

// The program as RunVorn builds it, on those options; not created yet.
std::unique_ptr<TProgram> MakeTestProgram(const QString& folder, TTrayIcon* tray,
                                          quint16 port = kGatewayPort);

} // namespace vorn::test
