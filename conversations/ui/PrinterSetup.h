#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace vorn {

// The printer setup dialog on the printer to be used; true when the person confirms it.
bool ExecPrinterSetup(QWidget* parent, QPrinter& printer);

// The seam tests use: while a handler is installed, ExecPrinterSetup calls it instead of
// opening the dialog (it may set up the printer, e.g. to write a PDF file) and returns its
// answer. Returns the previous handler.
using PrinterSetupHandler = std::function<bool(QPrinter&)>;
PrinterSetupHandler SetPrinterSetupHandler(PrinterSetupHandler handler);

} // namespace vorn
