#pragma once

#include <QString>

// The audio half of PlaySound, a module of its own that PlaySound loads at the first sound it
// plays: Qt Multimedia and the sound server's and codecs' libraries that come with it (some
// twenty libraries, 3 MB resident) stay out of the start-up and out of a program that never
// plays a sound.
inline constexpr char kSoundModuleName[] = "vorn_sound";
inline constexpr char kSoundModuleEntry[] = "VornPlaySoundFile";

// Called on the window thread with a file that exists. Says through warn why it stays silent.
using VornSoundWarn = void (*)(const QString& reason);
using VornPlaySoundFileFn = void (*)(const QString& absolutePath, VornSoundWarn warn) noexcept;
