/*
 * Prints the answer and returns its exit code when the arguments can be dealt with without
 * starting, and otherwise runs the program.
 */
#include "app/CommandLine.h"
#include "app/ui/Startup.h"

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (const auto answer = vorn::AnswerWithoutStarting(args, QStringLiteral(VORN_VERSION))) {
        std::fputs(answer->text.toLocal8Bit().constData(), stdout);
        return answer->exitCode;
    }
    return vorn::RunVorn(argc, argv);
}
