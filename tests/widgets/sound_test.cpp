#include "app/SoundFiles.h"
#include "formats/WavFile.h"
#include "platform/ui/Sound.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

struct Played
{
    QString path;
    bool fileFound;
    bool onWindowThread;
};

// Runs each test in a fresh working folder holding sounds/online.wav and a broken
// sounds/broken.wav, but no sounds/message.wav.
class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("sounds")));
        const std::vector<std::int16_t> click{0, 8000, -8000, 4000, -4000, 0};
        put(QStringLiteral("sounds/online.wav"), EncodeMonoWav16(click, 44100));
        put(QStringLiteral("sounds/broken.wav"), QByteArray("RIFF\x10\0\0\0WAVEjunk", 16));
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(home.path()));
    }

    void TearDown() override { QDir::setCurrent(previousFolder); }

    void put(const QString& name, const QByteArray& bytes) const
    {
        QFile file(QDir(home.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    void record()
    {
        recording.emplace(SetSoundHandler, [this](const QString& path, bool fileFound) {
            played.push_back({path, fileFound, QThread::currentThread() == qApp->thread()});
        });
    }

    QTemporaryDir home;
    QString previousFolder;
    std::vector<Played> played;
    std::optional<vorn::test::THandlerGuard<SoundHandler>> recording;
};

TEST_F(SoundTest, HandlerHearsThePathAndWhetherTheFileIsInTheWorkingFolder)
{
    record();
    struct Case
    {
        QString path;
        bool found;
    };
    const std::vector<Case> cases{
        {kOnlineSoundPath, true},
        {kMessageSoundPath, false},
        {QStringLiteral("sounds"), false}, // a folder is not a sound file
        {QDir(home.path()).filePath(kOnlineSoundPath), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        played.clear();
        PlaySound(c.path);
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].path, c.path);
        EXPECT_EQ(played[0].fileFound, c.found);
        EXPECT_TRUE(played[0].onWindowThread);
    }

    // The same name in another working folder is another file.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    played.clear();
    PlaySound(kOnlineSoundPath);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_FALSE(played[0].fileFound);
}

TEST_F(SoundTest, WorkerDoesNotWaitAndTheSoundIsStartedOnTheWindowThread)
{
    record();
    // The window thread runs no events until the worker has ended, so had PlaySound waited for
    // the window thread, the join would never return.
    std::thread worker([] { PlaySound(kOnlineSoundPath); });
    worker.join();
    EXPECT_TRUE(played.empty());

    ASSERT_TRUE(test::SpinUntil([&] { return !played.empty(); }));
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, kOnlineSoundPath);
    EXPECT_TRUE(played[0].fileFound);
    EXPECT_TRUE(played[0].onWindowThread);
}

TEST_F(SoundTest, SettingAHandlerReturnsThePreviousOne)
{
    int calls = 0;
    const SoundHandler previous = SetSoundHandler([&](const QString&, bool) { ++calls; });
    const SoundHandler returned = SetSoundHandler(previous);
    ASSERT_TRUE(returned);
    returned(kOnlineSoundPath, true);
    EXPECT_EQ(calls, 1);
}

// With no handler the real player runs: on a machine without an audio output (offscreen, no
// sound server) every case must come back and leave the program running, again and again,
// with whatever is left behind in the event loop run too.
TEST_F(SoundTest, RealPlayerReturnsForGoodMissingAndBrokenFiles)
{
    const std::vector<QString> paths{kOnlineSoundPath, kMessageSoundPath,
                                     QStringLiteral("sounds/broken.wav")};
    for (int round = 0; round < 3; ++round) {
        for (const QString& path : paths) {
            SCOPED_TRACE(qPrintable(path));
            PlaySound(path);
        }
        std::thread worker([&] {
            for (const QString& path : paths)
                PlaySound(path);
        });
        worker.join();
        int spins = 0;
        test::SpinUntil([&] { return ++spins > 50; });
    }
    SUCCEED();
}

} // namespace
