#include "platform/sound/SoundModule.h"

#include "platform/sound/SoundPlayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QHash>
#include <QMediaDevices>
#include <QPointer>
#include <exception>

namespace {

// Touched on the window thread only. One player per file, so that a file is decoded once; the
// players are children of the application and go with it, before the audio layer is torn down.
QHash<QString, QPointer<vorn::TSoundPlayer>>& Players()
{
    static QHash<QString, QPointer<vorn::TSoundPlayer>> players;
    return players;
}

} // namespace

extern "C" Q_DECL_EXPORT void VornPlaySoundFile(const QString& absolutePath,
                                                VornSoundWarn warn) noexcept
{
    try {
        // Asked each time: a sound server may start, or the default output change, while the
        // program runs.
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull()) {
            warn(QStringLiteral("no audio output"));
            return;
        }
        QPointer<vorn::TSoundPlayer>& slot = Players()[absolutePath];
        if (!slot)
            slot = new vorn::TSoundPlayer(absolutePath, warn, QCoreApplication::instance());
        slot->Play(output);
    } catch (const std::exception& error) {
        warn(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        warn(QStringLiteral("unknown error"));
    }
}
