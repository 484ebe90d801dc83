#include "platform/ui/FontWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

namespace vorn {

TFontWarmUp::TFontWarmUp()
    : thread_([] {
          // The first call fills the whole database; the list itself is not needed.
          static_cast<void>(QFontDatabase::families());
      })
{}

TFontWarmUp::~TFontWarmUp()
{
    thread_.join();
}

} // namespace vorn
