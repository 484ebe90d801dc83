#include "config/ListSection.h"

#include "platform/IniFile.h"

namespace vorn {

QList<QByteArray> ReadListSection(const TIniFile& ini, const QByteArray& section)
{
    QList<QByteArray> names;
    const int count = ini.ReadInteger(section, "Count", 0);
    for (int i = 0; i < count; ++i)
        names.append(ini.ReadString(section, QByteArray::number(i), QByteArray()));
    return names;
}

void WriteListSection(TIniFile& ini, const QByteArray& section, const QList<QByteArray>& names)
{
    ini.EraseSection(section);
    ini.WriteInteger(section, "Count", int(names.size()));
    for (int i = 0; i < names.size(); ++i)
        ini.WriteString(section, QByteArray::number(i), names[i]);
}

} // namespace vorn
