#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vorn {

struct TSaveDialogRequest
{
    QString fileName;    // offered at first
    QStringList filters; // "Plain text (*.txt)", ...
};

struct TSaveDialogAnswer
{
    bool accepted = false;
    QString path;
    int filterIndex = 1; // the chosen filter, counted from 1
};

// A modal file-save dialog that asks before overwriting the file chosen in it. It adds no
// extension of its own: the caller's rule decides.
TSaveDialogAnswer ExecSaveDialog(QWidget* parent, const TSaveDialogRequest& request);

// The seam tests use: while a handler is installed, ExecSaveDialog returns its answer instead of
// opening a dialog. Returns the previous handler.
using SaveDialogHandler = std::function<TSaveDialogAnswer(const TSaveDialogRequest&)>;
SaveDialogHandler SetSaveDialogHandler(SaveDialogHandler handler);

} // namespace vorn
