#pragma once

#include <QString>
#include <functional>

namespace vorn {

// Starts playing a WAV file and returns at once; callable from any thread (a worker's call is
// posted to the window thread). A missing file plays the desktop's alert sound instead. A file
// that cannot be played, or a machine without an audio output, stays silent: the notice that
// asked for the sound goes on regardless.
void PlaySound(const QString& relativePath) noexcept;

// The seam tests use: while a handler is installed, PlaySound calls it on the window thread
// instead of making any noise. Returns the previous handler.
using SoundHandler = std::function<void(const QString& path, bool fileFound)>;
SoundHandler SetSoundHandler(SoundHandler handler);

} // namespace vorn
