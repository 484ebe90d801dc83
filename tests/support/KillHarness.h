#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vorn::test {

// Kills a child program with SIGKILL at random moments while it writes, again and again, to
// show that what it writes survives a kill at any point. The child prints "ready" when it
// begins to write and "saved <n>" each time a write (of its version n) has returned; it writes
// until it is killed. Each kill starts a new child on what the last one left.
//
// The delays are drawn from a seeded generator, evenly from nothing up to about two of the
// child's write cycles (measured first), so the kills fall all over a write: before it, inside
// it, between two. The same seed gives the same delays.
// The same seed gives the same kill points; VORN_KILL_SEED chooses another.
std::uint32_t KillSeed(std::uint32_t fallback);
// How many kills a harness test makes: VORN_KILLS, or 200.
int KillCount();
// What is in the file, or nothing when it cannot be read.
QByteArray FileContents(const QString& path);

class KillHarness
{
public:
    struct Point
    {
        int index;                       // 0 for the first kill, -1 for the calibration run
        std::chrono::microseconds delay; // from "ready" to the kill
        int lastSaved;                   // the last "saved <n>" it printed, -1 if none

        // The version that had been saved when the child was killed: the last it told of,
        // or, when it told of none, what the kill before left on disk.
        int SavedBefore(int onDisk) const { return lastSaved >= 0 ? lastSaved : onDisk; }
        std::string Where() const; // "kill <index> after <delay> us"
    };
    // Looks at what the killed child left; false stops the run.
    using Check = std::function<bool(const Point&)>;

    KillHarness(QString program, QStringList arguments, std::uint32_t seed);

    // A calibration run, then `kills` kills, each followed by check. False when a child did
    // not behave (no "ready", died by itself) or a check said stop; Error() tells which.
    bool Run(int kills, const Check& check);

    int Kills() const { return kills_; }
    int KillsBeforeTheFirstSave() const { return beforeFirstSave_; }
    std::chrono::microseconds Cycle() const { return cycle_; }
    std::chrono::microseconds MaxDelay() const { return maxDelay_; }
    std::uint32_t Seed() const { return seed_; }
    const std::string& Error() const { return error_; }
    std::string Summary() const;

    // The run's kills and seed, as properties of the current test.
    void RecordProperties() const;

private:
    struct Child;
    bool RunOne(std::chrono::microseconds delay, int savesToWait, Point& point);

    QString program_;
    QStringList arguments_;
    std::uint32_t seed_;
    int kills_ = 0;
    int beforeFirstSave_ = 0;
    std::chrono::microseconds cycle_{0};
    std::chrono::microseconds maxDelay_{0};
    std::string error_;
};

} // namespace vorn::test
