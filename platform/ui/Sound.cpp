#include "platform/ui/Sound.h"

#include <QApplication>
#include <QFileInfo>

namespace vorn {
namespace {
SoundHandler& Handler()
{
    static SoundHandler handler;
    return handler;
}
} // namespace

void PlaySound(const QString& relativePath) noexcept
{
    const bool found = QFileInfo::exists(relativePath);
    if (Handler()) {
        Handler()(relativePath, found);
        return;
    }
    if (!found)
        QApplication::beep();
}

SoundHandler SetSoundHandler(SoundHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

} // namespace vorn
