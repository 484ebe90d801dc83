#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vorn {

// Gateway text, Vorn.ini values and names are 8-bit bytes in the program's logic. They become
// QString only where they are shown, through Windows-1252 with its five unassigned bytes
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) mapped to the C1 controls of the same number. The mapping is a
// bijection between the 256 bytes and 256 characters, so every byte survives a round trip.
QString ToDisplay(QByteArrayView bytes);

// The inverse of ToDisplay. A character outside the 256 of the mapping becomes '?'.
QByteArray FromDisplay(QStringView text);

// Lower-cases the letters of the code page (ASCII and the accented Latin letters of 1252),
// byte for byte; the length never changes.
QByteArray LowerBytes(QByteArrayView bytes);
// LowerBytes(a) == LowerBytes(b), without making either.
bool EqualLowered(QByteArrayView a, QByteArrayView b);

} // namespace vorn
