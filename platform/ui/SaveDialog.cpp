/*
 * Sets up a modal save dialog from a request and turns the user's choice into an answer, unless an
 * installed handler supplies that answer instead.
 */
#include "platform/ui/SaveDialog.h"

#include <QFileDialog>
#include <utility>

namespace vorn {
namespace {

SaveDialogHandler& Handler()
{
    static SaveDialogHandler handler;
    return handler;
}

} // namespace

TSaveDialogAnswer ExecSaveDialog(QWidget* parent, const TSaveDialogRequest& request)
{
    if (const SaveDialogHandler& handler = Handler())
        return handler(request);

    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    dialog.selectFile(request.fileName);
    dialog.setSizeGripEnabled(true);
    TSaveDialogAnswer answer;
    // Cancelling returns the default answer: not accepted, an empty path and filter 1.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return answer;
    answer.accepted = true;
    answer.path = dialog.selectedFiles().constFirst();
    // Choosing the second filter gives 1 + 1 = 2; a name not in the list gives -1 + 1 = 0, which
    // is raised to 1.
    answer.filterIndex = int(request.filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (answer.filterIndex < 1)
        answer.filterIndex = 1;
    return answer;
}

SaveDialogHandler SetSaveDialogHandler(SaveDialogHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

} // namespace vorn
