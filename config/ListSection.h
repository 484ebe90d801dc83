#pragma once

#include <QByteArray>
#include <QList>

namespace vorn {

class TIniFile;

// More than any roster or ignore list holds: one poll pass over it would take days.
inline constexpr int kMaxListEntries = 100000;

// A list kept as Count plus keys "0" .. Count-1 (the roster, the ignore list). A missing key
// below kMaxListEntries gives an empty name; a negative or unreadable Count gives no names. Of a
// Count above kMaxListEntries the first kMaxListEntries places are read so, and after them the
// keys below Count that the section really has, in their order: a list that grew past the cap
// loses no name, and a damaged Count costs no more than the keys that are there.
QList<QByteArray> ReadListSection(const TIniFile& ini, const QByteArray& section);
// Erases the section, then writes Count and every name under its index.
void WriteListSection(TIniFile& ini, const QByteArray& section, const QList<QByteArray>& names);

} // namespace vorn
