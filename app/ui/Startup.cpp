#include "app/ui/Startup.h"

#include <QApplication>

namespace vorn {

int RunVorn(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}

} // namespace vorn
