/*
 * Carries the settings between the ini file and the running program. ReadSettings and
 * WriteSettings pass the password, dialect and encoding through paired conversions and the other
 * fields straight through. TSettingsRecord holds the current values behind a mutex, with the
 * encoding mirrored in an atomic so that Encoding() needs no lock; Assign and Change keep the two
 * in step.
 */
#include "config/Settings.h"

#include "config/ScramblePassword.h"
#include "platform/IniFile.h"

namespace vorn {

const QList<QByteArray> kGatewayHosts = {
    QByteArrayLiteral("asia.battle.net"),
    kDefaultGateway,
    QByteArrayLiteral("useast.battle.net"),
    QByteArrayLiteral("uswest.battle.net"),
};

namespace {
const QByteArray kSection = QByteArrayLiteral("Settings");

// One table for both directions, so that each written word reads back as its encoding; the first
// row is also the fallback for writing.
const struct
{
    TTextEncoding encoding;
    const char* setting;
} kEncodingSettings[] = {
    {TTextEncoding::Cp1252, "cp1252"},
    {TTextEncoding::Cp1250, "cp1250"},
    {TTextEncoding::Cp1251, "cp1251"},
    {TTextEncoding::Utf8, "utf-8"},
};
} // namespace

TTextEncoding EncodingFromSetting(const QByteArray& value)
{
    const QByteArray trimmed = value.trimmed();
    for (const auto& e : kEncodingSettings) {
        if (trimmed.compare(e.setting, Qt::CaseInsensitive) == 0)
            return e.encoding;
    }
    return TTextEncoding::Cp1252;
}

QByteArray EncodingSetting(TTextEncoding encoding)
{
    for (const auto& e : kEncodingSettings) {
        if (e.encoding == encoding)
            return e.setting;
    }
    return kEncodingSettings[0].setting;
}

TSettings ReadSettings(const TIniFile& ini)
{
    const TSettings defaults;
    TSettings s;
    s.Minimize = ini.ReadBool(kSection, "Minimize", defaults.Minimize);
    s.OfficeXP = ini.ReadBool(kSection, "OfficeXP", defaults.OfficeXP);
    s.Sounds = ini.ReadBool(kSection, "Sounds", defaults.Sounds);
    s.Notifications = ini.ReadBool(kSection, "Notifications", defaults.Notifications);
    s.Gateway = ini.ReadString(kSection, "Gateway", defaults.Gateway);
    s.Force = ini.ReadBool(kSection, "Force", defaults.Force);
    s.Anonymous = ini.ReadBool(kSection, "Anonymous", defaults.Anonymous);
    s.User = ini.ReadString(kSection, "User", defaults.User);
    s.Password = DecodeStoredPassword(ini.ReadString(kSection, "Password", QByteArray()));
    s.Dialect = DialectFromSetting(ini.ReadString(kSection, "Dialect", QByteArray()));
    s.Encoding = EncodingFromSetting(ini.ReadString(kSection, "Encoding", QByteArray()));
    return s;
}

void WriteSettings(TIniFile& ini, const TSettings& s)
{
    ini.WriteBool(kSection, "Minimize", s.Minimize);
    ini.WriteBool(kSection, "OfficeXP", s.OfficeXP);
    ini.WriteBool(kSection, "Sounds", s.Sounds);
    ini.WriteBool(kSection, "Notifications", s.Notifications);
    ini.WriteString(kSection, "Gateway", s.Gateway);
    ini.WriteBool(kSection, "Force", s.Force);
    ini.WriteBool(kSection, "Anonymous", s.Anonymous);
    ini.WriteString(kSection, "User", s.User);
    ini.WriteString(kSection, "Password", EncodeStoredPassword(s.Password));
    ini.WriteString(kSection, "Dialect", DialectSetting(s.Dialect));
    ini.WriteString(kSection, "Encoding", EncodingSetting(s.Encoding));
}

// The other fields are flags and enums that copy whole; a new text field needs its own detach()
// here to keep the rule below.
TSettings TSettingsRecord::Snapshot() const
{
    std::lock_guard lock(mutex_);
    TSettings copy = settings_;
    // The copy takes texts of its own here, under the lock: a worker's snapshot then never
    // shares a text with the record, whose old texts the window thread lets go when it edits.
    copy.Gateway.detach();
    copy.User.detach();
    copy.Password.detach();
    return copy;
}

void TSettingsRecord::Assign(const TSettings& s)
{
    std::lock_guard lock(mutex_);
    settings_ = s;
    // Stored while the lock is held, so that two writers cannot leave encoding_ from one and
    // settings_ from the other.
    encoding_.store(settings_.Encoding, std::memory_order_relaxed);
}

// Runs edit with the mutex held, and the mutex is not recursive: edit must not call Snapshot,
// Assign or Change on this record. Encoding() takes no lock and gives the old value until edit
// returns.
void TSettingsRecord::Change(const std::function<void(TSettings&)>& edit)
{
    std::lock_guard lock(mutex_);
    edit(settings_);
    encoding_.store(settings_.Encoding, std::memory_order_relaxed);
}

TSettingsRecord& CurrentSettings()
{
    // Built once at the first call, even when several threads call together, and holds the
    // struct's defaults until Assign or Change.
    static TSettingsRecord record;
    return record;
}

} // namespace vorn
