// Writes the program's notification sounds:
//   make-sounds [folder]      (default: sounds) -> folder/online.wav, folder/message.wav

#include "formats/WavFile.h"
#include "tools/make-sounds/NotificationSounds.h"

#include <QByteArray>
#include <QDir>
#include <QSaveFile>
#include <QString>
#include <cstdio>

namespace {

// Synthesises two sounds, encodes each as 16-bit mono WAV and saves it, listing the written paths
// on standard output. The synthesis runs at its default rate, kSoundSampleRate, and Write passes
// the same constant to the encoder; if the two differed, pitch and length would shift. A failure
// before the commit leaves an earlier file untouched.
bool Write(const QDir& folder, const QString& name, const std::vector<std::int16_t>& samples)
{
    const QString path = folder.filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(vorn::EncodeMonoWav16(samples, vorn::kSoundSampleRate)) < 0 || !file.commit()) {
        std::fprintf(stderr, "make-sounds: cannot write %s: %s\n", qUtf8Printable(path),
                     qUtf8Printable(file.errorString()));
        return false;
    }
    std::printf("%s\n", qUtf8Printable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const QString target = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sounds");
    const QDir folder(target);
    // The path "." makes the folder itself, parents included, and succeeds when it already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make-sounds: cannot create %s\n", qUtf8Printable(target));
        return 1;
    }
    // The second sound is neither synthesised nor written when the first one fails.
    const bool written =
        Write(folder, QStringLiteral("online.wav"), vorn::SynthesiseOnlineChime()) &&
        Write(folder, QStringLiteral("message.wav"), vorn::SynthesiseMessagePop());
    return written ? 0 : 1;
}
