#include "platform/ui/Sound.h"

#include "platform/ui/SoundPlayer.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFileInfo>
#include <QHash>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <exception>
#include <utility>

namespace vorn {
namespace {

// Everything here is touched on the window thread only.
struct SoundState
{
    SoundHandler handler;
    // One player per file, so that a file is decoded once. The players are children of the
    // application and go with it, before the audio layer is torn down.
    QHash<QString, QPointer<SoundPlayer>> players;
    bool warned = false;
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

SoundPlayer* Player(const QString& absolutePath)
{
    QPointer<SoundPlayer>& slot = State().players[absolutePath];
    if (!slot)
        slot = new SoundPlayer(absolutePath, &WarnOnce, QCoreApplication::instance());
    return slot;
}

void PlayOnWindowThread(const QString& relativePath)
{
    const QFileInfo file(relativePath);
    const bool found = file.isFile();
    if (const SoundHandler& handler = State().handler) {
        handler(relativePath, found);
        return;
    }
    if (!found) {
        QApplication::beep();
        return;
    }
    // Asked each time: a sound server may start, or the default output change, while the
    // program runs.
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) {
        WarnOnce(QStringLiteral("no audio output"));
        return;
    }
    Player(file.absoluteFilePath())->Play(output);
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
