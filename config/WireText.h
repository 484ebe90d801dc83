#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vorn {

// Gateway text as shown and typed, in the encoding of the settings in force at the call: a
// change of the setting holds for the next text shown or sent. Names stay bytes wherever they
// are compared or stored; only their shown form follows the setting.
QString WireToDisplay(QByteArrayView bytes);
QByteArray WireFromDisplay(QStringView text);
QString WireUncarried(QStringView text);
// Names without regard to letter case, as the encoding in force has its letters.
QByteArray WireLowerBytes(QByteArrayView bytes);
bool WireEqualLowered(QByteArrayView a, QByteArrayView b);
// The length of bytes' first at bytes, cut back so that no character is split.
qsizetype WireCharacterBoundary(QByteArrayView bytes, qsizetype at);

} // namespace vorn
