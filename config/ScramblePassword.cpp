/*
 * Scrambles the password for the ini file and restores it. Encoding keeps the raw scrambled bytes
 * unless LineCarries finds that a line would alter them, and then writes marked hex; decoding
 * looks for the marker first.
 */
#include "config/ScramblePassword.h"

namespace vorn {
namespace {

constexpr char kScrambleKey[] = VORN_SCRAMBLE_KEY;
// Sixteen characters and the closing NUL; ScramblePassword wraps its index after 15.
static_assert(sizeof(kScrambleKey) == 17, "the scramble key has 16 characters");

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Whether a profile-file line gives this value back unchanged when read.
bool LineCarries(const QByteArray& v)
{
    if (v.isEmpty())
        return true;
    if (v.contains('\0') || v.contains('\r') || v.contains('\n'))
        return false;
    if (IsBlank(v.front()) || IsBlank(v.back()))
        return false;
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
        return false;
    return !v.startsWith(kHexMarker);
}

} // namespace

QByteArray ScramblePassword(const QByteArray& s)
{
    QByteArray out = s;
    int k = 0;
    for (char& c : out) {
        c = static_cast<char>(~(c ^ kScrambleKey[k]));
        k = (k == 15) ? 0 : k + 1;
    }
    return out;
}

QByteArray EncodeStoredPassword(const QByteArray& plain)
{
    QByteArray scrambled = ScramblePassword(plain);
    if (LineCarries(scrambled))
        return scrambled;
    return QByteArray(kHexMarker) + scrambled.toHex();
}

QByteArray DecodeStoredPassword(const QByteArray& stored)
{
    if (stored.startsWith(kHexMarker)) {
        const QByteArray hex = stored.mid(int(sizeof(kHexMarker)) - 1);
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex skips characters that are not hex digits, so converting back shows whether the
        // text was whole hex: "abc" returns as "0abc", fails, and is read as a raw scrambled
        // value.
        if (bytes.toHex() == hex.toLower())
            return ScramblePassword(bytes);
    }
    return ScramblePassword(stored);
}

} // namespace vorn
