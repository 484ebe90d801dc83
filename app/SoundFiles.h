#pragma once

#include <QString>

namespace vorn {

// The notification sounds, relative to the working folder.
inline const QString kOnlineSoundPath = QStringLiteral("sounds/online.wav");
inline const QString kMessageSoundPath = QStringLiteral("sounds/message.wav");

} // namespace vorn
