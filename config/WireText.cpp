#include "config/WireText.h"

#include "config/Settings.h"
#include "formats/TextEncoding.h"

namespace vorn {

QString WireToDisplay(QByteArrayView bytes)
{
    return DecodeText(bytes, CurrentSettings().Encoding());
}

QByteArray WireFromDisplay(QStringView text)
{
    return EncodeText(text, CurrentSettings().Encoding());
}

QString WireUncarried(QStringView text)
{
    return UncarriedCharacters(text, CurrentSettings().Encoding());
}

QByteArray WireLowerBytes(QByteArrayView bytes)
{
    return LowerBytes(bytes, CurrentSettings().Encoding());
}

bool WireEqualLowered(QByteArrayView a, QByteArrayView b)
{
    return EqualLowered(a, b, CurrentSettings().Encoding());
}

qsizetype WireCharacterBoundary(QByteArrayView bytes, qsizetype at)
{
    return CharacterBoundary(bytes, at, CurrentSettings().Encoding());
}

} // namespace vorn
