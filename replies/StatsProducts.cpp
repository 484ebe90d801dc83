/*
 * Answers product and user-name questions for the statistics menus.
 */
#include "replies/StatsProducts.h"

namespace vorn {

QList<QByteArray> AllStatsProducts()
{
    QList<QByteArray> codes;
    for (const TStatsProduct& p : kStatsProducts) {
        // Prepending reverses the table: w2bn, star, sexp.
        if (!p.war3)
            codes.prepend(QByteArray(p.code));
    }
    return codes;
}

bool IsWar3User(const QByteArray& name)
{
    return name.indexOf('@') > 0;
}

} // namespace vorn
