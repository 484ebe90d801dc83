/*
 * Maps the dialect to its settings word and back; both directions test for PvPGN alone and treat
 * everything else as classic.
 */
#include "config/Dialect.h"

namespace vorn {

TDialect DialectFromSetting(const QByteArray& value)
{
    return value.trimmed().compare("pvpgn", Qt::CaseInsensitive) == 0 ? TDialect::Pvpgn
                                                                      : TDialect::Classic;
}

QByteArray DialectSetting(TDialect dialect)
{
    return dialect == TDialect::Pvpgn ? QByteArrayLiteral("pvpgn") : QByteArrayLiteral("classic");
}

} // namespace vorn
