#pragma once

#include "app/ui/MainUnit.h"

#include <QString>

namespace vorn::test {

// The options of a main window for tests: Vorn.ini and a lock of its own in folder (so a test
// never meets a real instance), the given tray, and the loopback gateway's port.
TMainFormOptions TestMainFormOptions(const QString& folder, TTrayIcon* tray, quint16 port);

} // namespace vorn::test
