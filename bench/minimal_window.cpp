#include "bench/support/QuitWhenShown.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

// The start-up and memory baseline: the least a Qt Widgets program does to show a window, at the
// size Vorn's main window starts with. With --label the window shows one line of text, which
// makes the program read the system's fonts as every window with text must: the part of
// Vorn's start-up that no program showing words can avoid.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(130, 300);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Minimal"), &window));
    }
    vorn::TQuitWhenShown::InstallIfAsked(&window);
    window.show();
    return QApplication::exec();
}
