#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vorn {

// What the program prints and exits with instead of starting.
struct TCommandLineAnswer
{
    QString text;
    int exitCode = 0;
};

// The options answered before anything else happens (no display, no single-instance lock,
// no Vorn.ini): --version and --help. Nothing for every other command line, which starts the
// program as it always has, the toolkit's own options included. args[0] is the program.
std::optional<TCommandLineAnswer> AnswerWithoutStarting(const QStringList& args,
                                                        const QString& version);

} // namespace vorn
