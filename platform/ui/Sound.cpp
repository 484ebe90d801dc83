#include "platform/ui/Sound.h"

#include "platform/ShippedFiles.h"
#include "platform/sound/SoundModule.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <QThread>
#include <exception>
#include <utility>

namespace vorn {
namespace {

// Everything here is touched on the window thread only.
struct SoundState
{
    SoundHandler handler;
    bool warned = false;
    bool moduleTried = false;
    VornPlaySoundFileFn play = nullptr; // from the sound module, which is never unloaded
};

SoundState& State()
{
    static SoundState state;
    return state;
}

// Sounds are a courtesy: one line in the log says why they are missing, and that is all.
void WarnOnce(const QString& reason)
{
    SoundState& state = State();
    if (state.warned)
        return;
    state.warned = true;
    qWarning("Vorn: notification sounds are silent: %s", qUtf8Printable(reason));
}

// The module lies beside the executable in the build folder, in the module folder once
// installed.
VornPlaySoundFileFn SoundModule()
{
    SoundState& state = State();
    if (!std::exchange(state.moduleTried, true)) {
        QStringList errors;
        for (const QString& folder : ModuleFolders(QCoreApplication::applicationDirPath())) {
            QLibrary module(folder + QLatin1Char('/') + QLatin1String(kSoundModuleName));
            state.play = reinterpret_cast<VornPlaySoundFileFn>(module.resolve(kSoundModuleEntry));
            if (state.play != nullptr)
                break;
            errors.append(module.errorString());
        }
        if (state.play == nullptr)
            WarnOnce(errors.join(QStringLiteral("; ")));
    }
    return state.play;
}

void PlayOnWindowThread(const QString& relativePath)
{
    const QFileInfo file(ShippedDataPath(relativePath, QCoreApplication::applicationDirPath()));
    const bool found = file.isFile();
    if (const SoundHandler& handler = State().handler) {
        handler(relativePath, found);
        return;
    }
    if (!found) {
        QApplication::beep();
        return;
    }
    if (const VornPlaySoundFileFn play = SoundModule())
        play(file.absoluteFilePath(), &WarnOnce);
}

void PlayGuarded(const QString& relativePath) noexcept
{
    try {
        PlayOnWindowThread(relativePath);
    } catch (const std::exception& error) {
        WarnOnce(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        WarnOnce(QStringLiteral("unknown error"));
    }
}

} // namespace

void PlaySound(const QString& relativePath) noexcept
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    if (QThread::currentThread() == app->thread()) {
        PlayGuarded(relativePath);
        return;
    }
    try {
        // Posted, not handed over with Synchronize: a worker never waits for a sound.
        QMetaObject::invokeMethod(
            app, [relativePath] { PlayGuarded(relativePath); }, Qt::QueuedConnection);
    } catch (...) {
        // Out of memory while posting: no sound this time.
    }
}

SoundHandler SetSoundHandler(SoundHandler handler)
{
    return std::exchange(State().handler, std::move(handler));
}

} // namespace vorn
