#pragma once

#include <QByteArray>

namespace vorn {

// XORs each byte with the build's 16-character key (repeating every 16 bytes), then inverts it.
// Its own inverse: applying it twice gives the input back.
QByteArray ScramblePassword(const QByteArray& s);

// The password as stored in Vorn.ini and back. Normally the stored value is exactly
// ScramblePassword(plain), as older files have it. When that form holds bytes a profile-file
// line cannot carry (NUL, CR, LF, blanks at either end, a pair of quotes around it) or itself
// begins with the marker, the value is written as kHexMarker + the scrambled bytes in hex.
inline constexpr char kHexMarker[] = "~hex:";
QByteArray EncodeStoredPassword(const QByteArray& plain);
QByteArray DecodeStoredPassword(const QByteArray& stored);

} // namespace vorn
