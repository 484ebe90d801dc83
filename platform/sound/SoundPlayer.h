#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QBuffer>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class QAudioSink;

namespace vorn {

// Plays one WAV file on the window thread. The file is read and decoded on a pool thread the
// first time and again whenever it changes on disk; a Play while the sound plays starts it
// again from the beginning.
class TSoundPlayer : public QObject
{
public:
    using Warn = std::function<void(const QString& reason)>;

    TSoundPlayer(QString absolutePath, Warn warn, QObject* parent);
    ~TSoundPlayer() override;

    void Play(const QAudioDevice& output);

private:
    struct Stamp
    {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    enum class State
    {
        Empty,
        Loading,
        Ready,
        Failed // the file cannot be read or decoded; tried again once it changes
    };

    Stamp CurrentStamp() const;
    void Load(const Stamp& stamp);
    void Start();
    void SinkStateChanged();

    const QString path_;
    const Warn warn_;
    State state_ = State::Empty;
    Stamp stamp_;
    int generation_ = 0; // tells a finished load from one that a newer load replaced
    bool playWhenReady_ = false;
    QAudioDevice output_;
    QAudioFormat format_;
    QBuffer source_;
    QAudioSink* sink_ = nullptr;
};

} // namespace vorn
