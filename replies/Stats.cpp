/*
 * Turns each "/stats" reply line into heading and body text for a user's statistics window; the
 * query's progress lives in the context argument, so the argument one line returns has to go in
 * with the next.
 */
#include "replies/Stats.h"

#include <algorithm>

namespace vorn {

QByteArray ProductHeading(const QByteArray& code)
{
    static const struct
    {
        const char* code;
        const char* heading;
    } kProducts[] = {
        {"war3", "Warcraft III ROC"},
        {"w3xp", "Warcraft III TFT"},
        {"sexp", "Starcraft - Brood War"},
        {"star", "Starcraft"},
        {"w2bn", "Warcraft II Battle.net Edition"},
    };
    for (const auto& p : kProducts) {
        if (code == p.code)
            return p.heading;
    }
    return code;
}

QByteArray StatsUser(const QByteArray& argument)
{
    const qsizetype blank = argument.indexOf(' ');
    return blank < 0 ? argument : argument.left(blank);
}

QByteArray StatsReplyText(QByteArrayView line)
{
    const qsizetype start = line.indexOf('"') + 1;
    const qsizetype end = line.size() - 1;
    // For a line whose only quote is its last character, start equals the size and the length
    // would be -1; the clamp makes that an empty text and keeps sliced in range.
    return line.sliced(std::min(start, line.size()), std::max<qsizetype>(0, end - start))
        .toByteArray();
}

TStatsLine InterpretStatsLine(QByteArrayView line, const QByteArray& argument, TDialect dialect)
{
    TStatsLine out;
    out.user = StatsUser(argument);
    out.argument = argument;
    const qsizetype blank = argument.indexOf(' ');
    // Argument "joe star" gives user "joe", heading "Starcraft statistics:" and argument "joe".
    if (blank >= 0) {
        out.heading = ProductHeading(argument.mid(blank + 1)) + " statistics:";
        out.argument = out.user;
    }
    const bool heading = line.contains("record:") || line.contains("III:") ||
                         (dialect == TDialect::Pvpgn && line.endsWith("'s Ladder Record's:\""));
    if (!heading)
        out.text = StatsReplyText(line);
    return out;
}

} // namespace vorn
