#pragma once

#include <QUrl>
#include <functional>

namespace vorn {

// Opens an address in the person's web browser (the desktop's handler for it). A refused
// request is not reported.
void OpenAddress(const QUrl& address);

// The seam tests use: while installed, OpenAddress hands the address to it instead.
using BrowserHandler = std::function<void(const QUrl&)>;
BrowserHandler SetBrowserHandler(BrowserHandler handler);

} // namespace vorn
