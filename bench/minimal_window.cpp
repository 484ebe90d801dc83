#include "platform/ui/QuitWhenShown.h"

#include <QApplication>
#include <QWidget>

// The start-up and memory baseline: the least a Qt Widgets program does to show a window, at the
// size Vorn's main window starts with.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(130, 300);
    vorn::TQuitWhenShown::InstallIfAsked(&window);
    window.show();
    return QApplication::exec();
}
