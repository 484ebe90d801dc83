#pragma once

#include "config/Dialect.h"
#include "formats/TextEncoding.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <functional>
#include <mutex>

namespace vorn {

class TIniFile;

// The gateway hosts the settings dialog offers, in its order: Asia, Europe, US East, US West.
extern const QList<QByteArray> kGatewayHosts;
inline const QByteArray kDefaultGateway = QByteArrayLiteral("europe.battle.net");

// One field per key of [Settings]. Texts are the file's bytes; the password is held plain.
struct TSettings
{
    bool Minimize = false;
    bool OfficeXP = false;
    bool Sounds = true;
    bool Notifications = true; // through the desktop's notification service
    QByteArray Gateway = kDefaultGateway;
    bool Force = false;
    bool Anonymous = true;
    QByteArray User;
    QByteArray Password;
    TDialect Dialect = TDialect::Classic;
    TTextEncoding Encoding = TTextEncoding::Cp1252;

    bool operator==(const TSettings&) const = default;
};

// Reads every key of [Settings] with its default; the password comes back unscrambled.
TSettings ReadSettings(const TIniFile& ini);
// Writes the keys in the file's order: Minimize, OfficeXP, Sounds, Notifications, Gateway, Force,
// Anonymous, User, Password (scrambled), Dialect, Encoding. Stops at the first failing write
// (EIniWriteError).
void WriteSettings(TIniFile& ini, const TSettings& s);

// The [Settings] Encoding key: "cp1252", "cp1250", "cp1251" or "utf-8" (in any letter case);
// anything else, or nothing, is Windows-1252.
TTextEncoding EncodingFromSetting(const QByteArray& value);
QByteArray EncodingSetting(TTextEncoding encoding);

// The program's current settings. The window thread changes them as the person edits; workers
// read them from their own threads, so every access takes the lock for the copy only.
class TSettingsRecord
{
public:
    TSettings Snapshot() const;
    void Assign(const TSettings& s);
    void Change(const std::function<void(TSettings&)>& edit);
    // The encoding alone, without the lock: every text shown or typed asks for it.
    TTextEncoding Encoding() const { return encoding_.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    TSettings settings_;
    std::atomic<TTextEncoding> encoding_{TTextEncoding::Cp1252};
};

TSettingsRecord& CurrentSettings();

} // namespace vorn
