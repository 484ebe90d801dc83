#include "config/ListSection.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace vorn {

QList<QByteArray> ReadListSection(const TIniFile& ini, const QByteArray& section)
{
    const QHash<QByteArray, QByteArray> values = ini.ReadSectionValues(section);
    const QByteArray countText = values.value("count");
    int count = 0;
    if (!ParseIniInteger(countText, count)) {
        // A decimal Count past the integers is as damaged as one just below their end.
        const bool digits =
            !countText.isEmpty() && std::all_of(countText.begin(), countText.end(),
                                                [](char c) { return c >= '0' && c <= '9'; });
        count = digits ? std::numeric_limits<int>::max() : 0;
    }
    // A damaged Count must not make the program build billions of empty entries: up to the cap
    // a missing key is an empty name, beyond it only the keys that are there count.
    const int dense = std::min(count, kMaxListEntries);
    QList<QByteArray> names;
    names.reserve(dense);
    for (int i = 0; i < dense; ++i)
        names.append(values.value(QByteArray::number(i)));
    if (count <= kMaxListEntries)
        return names;
    std::vector<std::pair<int, QByteArray>> beyond;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        int index = 0;
        // Only the spelling the lookup above would use: "07" or "+7" is no index.
        if (ParseIniInteger(it.key(), index) && index >= kMaxListEntries && index < count &&
            QByteArray::number(index) == it.key())
            beyond.emplace_back(index, it.value());
    }
    std::sort(beyond.begin(), beyond.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [index, name] : beyond)
        names.append(std::move(name));
    return names;
}

void WriteListSection(TIniFile& ini, const QByteArray& section, const QList<QByteArray>& names)
{
    QList<std::pair<QByteArray, QByteArray>> values;
    values.reserve(names.size() + 1);
    values.append({QByteArrayLiteral("Count"), QByteArray::number(names.size())});
    for (int i = 0; i < names.size(); ++i)
        values.append({QByteArray::number(i), IniQuotedIfNeeded(names[i])});
    ini.EraseSection(section);
    ini.WriteStrings(section, values);
}

} // namespace vorn
