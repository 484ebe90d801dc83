#pragma once

#include <QByteArray>
#include <QString>

class QMainWindow;

namespace vorn {

// Saves where each of the main window's toolbars stands (dock, row, position, shown) into
// sections named prefix + the toolbar's object name.
void TBIniSavePositions(QMainWindow* window, const QString& iniPath, const QByteArray& prefix);
// Applies a saved layout: toolbars with a valid section move to their dock and row and are shown
// or hidden as saved; the others stay as they are.
void TBIniLoadPositions(QMainWindow* window, const QString& iniPath, const QByteArray& prefix);

} // namespace vorn
