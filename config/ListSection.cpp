#include "config/ListSection.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace vorn {

QList<QByteArray> ReadListSection(const TIniFile& ini, const QByteArray& section)
{
    const QHash<QByteArray, QByteArray> values = ini.ReadSectionValues(section);
    int count = 0;
    if (!ParseIniInteger(values.value("count"), count))
        count = 0;
    // A damaged Count must not make the program build billions of empty entries.
    count = std::min(count, kMaxListEntries);
    QList<QByteArray> names;
    names.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i)
        names.append(values.value(QByteArray::number(i)));
    return names;
}

void WriteListSection(TIniFile& ini, const QByteArray& section, const QList<QByteArray>& names)
{
    QList<std::pair<QByteArray, QByteArray>> values;
    values.reserve(names.size() + 1);
    values.append({QByteArrayLiteral("Count"), QByteArray::number(names.size())});
    for (int i = 0; i < names.size(); ++i)
        values.append({QByteArray::number(i), names[i]});
    ini.EraseSection(section);
    ini.WriteStrings(section, values);
}

} // namespace vorn
