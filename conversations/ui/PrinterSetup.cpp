/*
 * Asks for printer settings through a dialog, unless an installed handler answers instead; both
 * public functions share the one handler slot.
 */
#include "conversations/ui/PrinterSetup.h"

#include <QPrintDialog>
#include <QPrinter>
#include <utility>

namespace vorn {
namespace {

PrinterSetupHandler& Handler()
{
    // Built on first use, so a handler can be installed even during static initialisation.
    static PrinterSetupHandler handler;
    return handler;
}

} // namespace

bool ExecPrinterSetup(QWidget* parent, QPrinter& printer)
{
    if (const PrinterSetupHandler& handler = Handler())
        return handler(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

PrinterSetupHandler SetPrinterSetupHandler(PrinterSetupHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

} // namespace vorn
