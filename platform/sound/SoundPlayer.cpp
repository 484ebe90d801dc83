#include "platform/sound/SoundPlayer.h"

#include "formats/WavFile.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <utility>

namespace vorn {
namespace {

// Sound files are a second or two; anything far larger is not worth holding in memory.
constexpr qint64 kMaxFileBytes = qint64{16} * 1024 * 1024;

// Silence played after the sound. An audio sink that runs out of data is stopped, and stopping
// drops what the sound server still holds in its buffer (about 150 ms with PulseAudio); what it
// drops must be this silence, not the end of the sound.
constexpr int kTailMilliseconds = 500;

struct Decoded
{
    std::optional<TPcmSound> sound;
    QString error;
};

Decoded Decode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    if (file.size() > kMaxFileBytes)
        return {std::nullopt, QStringLiteral("the file is too large")};
    Decoded decoded;
    decoded.sound = ReadWav(file.readAll(), &decoded.error);
    return decoded;
}

QAudioFormat::SampleFormat ToSampleFormat(PcmSampleType type)
{
    switch (type) {
    case PcmSampleType::UInt8:
        return QAudioFormat::UInt8;
    case PcmSampleType::Int16:
        return QAudioFormat::Int16;
    case PcmSampleType::Int32:
        return QAudioFormat::Int32;
    case PcmSampleType::Float:
        return QAudioFormat::Float;
    }
    return QAudioFormat::Unknown;
}

QAudioFormat ToAudioFormat(const TPcmSound& sound)
{
    QAudioFormat format;
    format.setSampleRate(sound.sampleRate);
    format.setChannelCount(sound.channels);
    format.setSampleFormat(ToSampleFormat(sound.sampleType));
    return format;
}

QByteArray WithSilenceAfter(const TPcmSound& sound)
{
    const qsizetype frameBytes = qsizetype(sound.channels) * BytesPerSample(sound.sampleType);
    const qsizetype tail = qsizetype(sound.sampleRate) * kTailMilliseconds / 1000 * frameBytes;
    // Unsigned 8-bit samples are silent at their midpoint.
    const char silence = sound.sampleType == PcmSampleType::UInt8 ? char(0x80) : char(0);
    return sound.frames + QByteArray(tail, silence);
}

} // namespace

TSoundPlayer::TSoundPlayer(QString absolutePath, Warn warn, QObject* parent)
    : QObject(parent), path_(std::move(absolutePath)), warn_(std::move(warn))
{}

TSoundPlayer::~TSoundPlayer()
{
    // The sink reads from source_, a member that goes before the sink, a child, would.
    delete sink_;
}

TSoundPlayer::Stamp TSoundPlayer::CurrentStamp() const
{
    const QFileInfo info(path_);
    return {info.size(), info.lastModified()};
}

void TSoundPlayer::Play(const QAudioDevice& output)
{
    if (output != output_) {
        output_ = output;
        delete sink_;
        sink_ = nullptr;
    }
    const Stamp stamp = CurrentStamp();
    if (state_ == State::Empty || stamp != stamp_) {
        playWhenReady_ = true;
        Load(stamp);
    } else if (state_ == State::Loading) {
        playWhenReady_ = true;
    } else if (state_ == State::Ready) {
        Start();
    }
}

void TSoundPlayer::Load(const Stamp& stamp)
{
    state_ = State::Loading;
    stamp_ = stamp;
    const int generation = ++generation_;

    auto promise = std::make_shared<QPromise<Decoded>>();
    QFuture<Decoded> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path = path_] {
        promise->addResult(Decode(path));
        promise->finish();
    });
    // Runs on this object's thread, and not at all once this object is gone.
    future.then(this, [this, generation](const Decoded& decoded) {
        if (generation != generation_)
            return;
        if (!decoded.sound) {
            state_ = State::Failed;
            warn_(QStringLiteral("%1: %2").arg(path_, decoded.error));
            return;
        }
        delete sink_;
        sink_ = nullptr;
        source_.close();
        source_.setData(WithSilenceAfter(*decoded.sound));
        state_ = State::Ready;
        format_ = ToAudioFormat(*decoded.sound);
        if (std::exchange(playWhenReady_, false))
            Start();
    });
}

void TSoundPlayer::Start()
{
    if (sink_ == nullptr) {
        if (!output_.isFormatSupported(format_)) {
            warn_(QStringLiteral("%1: the audio output does not take its format").arg(path_));
            return;
        }
        sink_ = new QAudioSink(output_, format_, this);
        connect(sink_, &QAudioSink::stateChanged, this, &TSoundPlayer::SinkStateChanged);
    }
    sink_->stop();
    source_.close();
    source_.open(QIODevice::ReadOnly);
    sink_->start(&source_);
    if (sink_->error() != QAudio::NoError)
        warn_(QStringLiteral("%1: the audio output cannot be opened").arg(path_));
}

void TSoundPlayer::SinkStateChanged()
{
    // Done: give the stream back so that the sound server can let the device rest. Not from
    // within the sink's own signal, which is emitted while the sink is still at work.
    if (sink_ == nullptr || sink_->state() != QAudio::IdleState)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (sink_ != nullptr && sink_->state() == QAudio::IdleState)
                sink_->stop();
        },
        Qt::QueuedConnection);
}

} // namespace vorn
