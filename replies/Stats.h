#pragma once

#include "config/Dialect.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vorn {

// The game's name for a product code, compared exactly; any other code is its own heading.
QByteArray ProductHeading(const QByteArray& code);

// The user a statistics context argument names: the part before the first blank, or all of it.
QByteArray StatsUser(const QByteArray& argument);

// The shown text of a reply line: after the first double quote up to, not including, the last
// character (the closing quote). Without a quote this is the line less its last character.
QByteArray StatsReplyText(QByteArrayView line);

// What one "/stats" reply line adds to its user's statistics window.
struct TStatsLine
{
    QByteArray user;
    // "<game> statistics:", for the first line of a query only: the argument still held the
    // product code after a blank.
    std::optional<QByteArray> heading;
    // None for the gateway's own heading lines (holding "record:" or "III:"; from PvPGN also
    // "NAME's Ladder Record's:").
    std::optional<QByteArray> text;
    // The context argument afterwards: cut back to the user once the heading is written, so the
    // further lines of the same query add no second heading.
    QByteArray argument;

    bool operator==(const TStatsLine&) const = default;
};

TStatsLine InterpretStatsLine(QByteArrayView line, const QByteArray& argument,
                              TDialect dialect = TDialect::Classic);

} // namespace vorn
