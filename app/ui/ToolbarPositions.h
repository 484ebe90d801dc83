#pragma once

#include "app/ToolbarLayout.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QMainWindow;

namespace vorn {

// Where each of the main window's docked toolbars stands (dock, row, position, shown), named by
// its object name, for WriteToolbarPosition.
QList<TNamedToolbarPosition> TBToolbarPositions(QMainWindow* window);
// Applies a saved layout: toolbars with a valid section move to their dock and row and are shown
// or hidden as saved; the others stay as they are.
void TBIniLoadPositions(QMainWindow* window, const QString& iniPath, const QByteArray& prefix);

} // namespace vorn
