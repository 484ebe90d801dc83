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
}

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
}

void TSettingsRecord::Change(const std::function<void(TSettings&)>& edit)
{
    std::lock_guard lock(mutex_);
    edit(settings_);
}

TSettingsRecord& CurrentSettings()
{
    static TSettingsRecord record;
    return record;
}

} // namespace vorn
