#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

struct CommandLineCase
{
    const char* name;
    QStringList args;
    const char* answerStart; // nullptr: the program starts
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLine, AnswersOnlyItsOwnOptions)
{
    const CommandLineCase& c = GetParam();
    const auto answer = AnswerWithoutStarting(c.args, QStringLiteral("1.2.3"));
    if (c.answerStart == nullptr) {
        EXPECT_FALSE(answer.has_value()) << answer->text.toStdString();
        return;
    }
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->text.startsWith(QString::fromUtf8(c.answerStart)))
        << answer->text.toStdString();
    EXPECT_TRUE(answer->text.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(answer->exitCode, 0);
}

const QString kVorn = QStringLiteral("vorn");

INSTANTIATE_TEST_SUITE_P(
    Args, CommandLine,
    ::testing::Values(
        CommandLineCase{"NoArguments", {kVorn}, nullptr},
        CommandLineCase{"Version", {kVorn, QStringLiteral("--version")}, "Vorn 1.2.3\n"},
        CommandLineCase{"Help", {kVorn, QStringLiteral("--help")}, "Usage: vorn"},
        CommandLineCase{"ShortHelp", {kVorn, QStringLiteral("-h")}, "Usage: vorn"},
        CommandLineCase{"AfterTheToolkitsOptions",
                        {kVorn, QStringLiteral("-platform"), QStringLiteral("xcb"),
                         QStringLiteral("--version")},
                        "Vorn 1.2.3"},
        CommandLineCase{"FirstOfTheTwo",
                        {kVorn, QStringLiteral("--help"), QStringLiteral("--version")},
                        "Usage: vorn"},
        // What the toolkit takes, and anything else, starts the program as before.
        CommandLineCase{"ToolkitOption",
                        {kVorn, QStringLiteral("-platform"), QStringLiteral("offscreen")},
                        nullptr},
        CommandLineCase{"LookAlike", {kVorn, QStringLiteral("--versions")}, nullptr},
        CommandLineCase{"ProgramNameOnly", {QStringLiteral("--version")}, nullptr},
        CommandLineCase{"AfterTheEndOfOptions",
                        {kVorn, QStringLiteral("--"), QStringLiteral("--version")},
                        nullptr}),
    [](const ::testing::TestParamInfo<CommandLineCase>& row) { return row.param.name; });

} // namespace
