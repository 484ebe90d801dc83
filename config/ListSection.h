#pragma once

#include <QByteArray>
#include <QList>

namespace vorn {

class TIniFile;

// More than any roster or ignore list holds: one poll pass over it would take days.
inline constexpr int kMaxListEntries = 100000;

// A list kept as Count plus keys "0" .. Count-1 (the roster, the ignore list). A missing key
// gives an empty name; a negative or unreadable Count gives no names; a
// Count above kMaxListEntries gives that many.
QList<QByteArray> ReadListSection(const TIniFile& ini, const QByteArray& section);
// Erases the section, then writes Count and every name under its index.
void WriteListSection(TIniFile& ini, const QByteArray& section, const QList<QByteArray>& names);

} // namespace vorn
