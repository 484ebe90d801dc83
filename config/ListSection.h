#pragma once

#include <QByteArray>
#include <QList>

namespace vorn {

class TIniFile;

// A list kept as Count plus keys "0" .. Count-1 (the roster, the ignore list). A missing key
// gives an empty name; a negative or unreadable Count gives no names.
QList<QByteArray> ReadListSection(const TIniFile& ini, const QByteArray& section);
// Erases the section, then writes Count and every name under its index.
void WriteListSection(TIniFile& ini, const QByteArray& section, const QList<QByteArray>& names);

} // namespace vorn
