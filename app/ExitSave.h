#pragma once

#include "app/ToolbarLayout.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

namespace vorn {

// What the program keeps when it ends.
struct TExitState
{
    QList<QByteArray> users;                  // the roster in display order
    std::optional<QList<QByteArray>> ignored; // none: [Ignore] stays as it is
    QRect bounds;                             // the main window's
    QList<TNamedToolbarPosition> toolbars;    // in sections kToolbarPrefix + name
};

// All of it in one replacement of Vorn.ini, made durable: a kill at any moment leaves the old
// file or the new one, whole, never a new roster with old toolbars. Throws EIniWriteError.
void SaveExitState(const QString& iniPath, const TExitState& state);

} // namespace vorn
