#include "gateway/CommandQueue.h"
#include "gateway/Routing.h"
#include "replies/Stats.h"
#include "replies/StatsProducts.h"

#include <gtest/gtest.h>
#include <string>

using namespace vorn;

namespace {

std::string Show(const std::optional<QByteArray>& v)
{
    return v ? '"' + v->toStdString() + '"' : std::string("none");
}

std::string Show(const TStatsLine& s)
{
    return "user \"" + s.user.toStdString() + "\" heading " + Show(s.heading) + " text " +
           Show(s.text) + " argument \"" + s.argument.toStdString() + '"';
}

} // namespace

TEST(ProductHeading, KnownCodesExactlyAndAnyOtherAsItself)
{
    const struct
    {
        QByteArray code;
        QByteArray heading;
    } cases[] = {
        {"war3", "Warcraft III ROC"},
        {"w3xp", "Warcraft III TFT"},
        {"sexp", "Starcraft - Brood War"},
        {"star", "Starcraft"},
        {"w2bn", "Warcraft II Battle.net Edition"},
        {"WAR3", "WAR3"},
        {"war3 ", "war3 "},
        {"drtl", "drtl"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProductHeading(c.code), c.heading) << c.code.constData();
}

TEST(InterpretStatsLine, Table)
{
    const struct
    {
        QByteArray line;
        QByteArray argument;
        TStatsLine expected;
    } cases[] = {
        // The first line of a query writes the heading and cuts the argument back to the user.
        {"1018 INFO \"Normal games: 3-1-0\"",
         "john war3",
         {"john", "Warcraft III ROC statistics:", "Normal games: 3-1-0", "john"}},
        // The following lines of that query.
        {"1018 INFO \"Ladder games: 0-0-0\"",
         "john",
         {"john", std::nullopt, "Ladder games: 0-0-0", "john"}},
        // The gateway's heading lines are dropped, also when they carry the query's heading.
        {"1018 INFO \"john's record:\"",
         "john star",
         {"john", "Starcraft statistics:", std::nullopt, "john"}},
        {"1018 INFO \"Warcraft III: Reign of Chaos\"",
         "john",
         {"john", std::nullopt, std::nullopt, "john"}},
        {"1018 INFO \"the record: anywhere\"",
         "john",
         {"john", std::nullopt, std::nullopt, "john"}},
        {"1018 INFO \"RECORD: letter case counts\"",
         "john",
         {"john", std::nullopt, "RECORD: letter case counts", "john"}},
        // An error is one more line of the block.
        {"1019 ERROR \"That user does not exist.\"",
         "nobody sexp",
         {"nobody", "Starcraft - Brood War statistics:", "That user does not exist.", "nobody"}},
        // Another letter case is not translated; an unknown code heads its block itself.
        {"1018 INFO \"x\"", "john WAR3", {"john", "WAR3 statistics:", "x", "john"}},
        // The code is everything after the first blank.
        {"1018 INFO \"x\"", "john w2bn extra", {"john", "w2bn extra statistics:", "x", "john"}},
        {"1018 INFO \"x\"", "john ", {"john", " statistics:", "x", "john"}},
        {"1018 INFO \"x\"", " war3", {"", "Warcraft III ROC statistics:", "x", ""}},
        // Typed without a product code: no heading at all.
        {"1018 INFO \"Normal games: 1-2-3\"",
         "john",
         {"john", std::nullopt, "Normal games: 1-2-3", "john"}},
        // The text runs from after the first quote to before the last character.
        {"1018 INFO \"say \"hi\" there\"", "a", {"a", std::nullopt, "say \"hi\" there", "a"}},
        {"1018 INFO \"\"", "a", {"a", std::nullopt, "", "a"}},
        {"1018 INFO \"", "a", {"a", std::nullopt, "", "a"}},
        {"1018 INFO no quote!", "a", {"a", std::nullopt, "1018 INFO no quote", "a"}},
        {"", "a", {"a", std::nullopt, "", "a"}},
    };
    for (const auto& c : cases) {
        const TStatsLine out = InterpretStatsLine(c.line, c.argument);
        EXPECT_EQ(out, c.expected) << c.line.constData() << " / " << c.argument.constData()
                                   << "\n got " << Show(out) << "\n want " << Show(c.expected);
    }
}

// PvPGN heads a war3 record with "NAME's Ladder Record's:", a heading line like "record:".
TEST(InterpretStatsLine, PvpgnsLadderHeadingIsAHeadingLine)
{
    const QByteArray heading = "1018 INFO \"bob's Ladder Record's:\"";
    EXPECT_EQ(InterpretStatsLine(heading, "bob war3", TDialect::Pvpgn),
              (TStatsLine{"bob", "Warcraft III ROC statistics:", std::nullopt, "bob"}));
    EXPECT_EQ(InterpretStatsLine("1018 INFO \"SOLO Ladder Record: 0-0-0\"", "bob", TDialect::Pvpgn),
              (TStatsLine{"bob", std::nullopt, "SOLO Ladder Record: 0-0-0", "bob"}));
    EXPECT_EQ(InterpretStatsLine(heading, "bob", TDialect::Classic).text, "bob's Ladder Record's:")
        << "the classic gateway has no such heading";
}

// "All" queues w2bn, star and sexp at the head of the queue; each reply line is read under the
// context of the echo before it. The blocks come headed sexp, star, w2bn, each heading once.
TEST(InterpretStatsLine, AllGivesOneHeadedBlockPerQueryInLeavingOrder)
{
    TCommandQueue queue;
    queue.AppendCommand("/whois waiting", CommandKind::Program);
    for (const QByteArray& product : AllStatsProducts())
        queue.InsertCommand("/stats john " + product, CommandKind::Program);

    QList<QByteArray> shown;
    for (int query = 0; query < 3; ++query) {
        const auto head = queue.Head();
        ASSERT_TRUE(head.has_value());
        queue.RemoveSentCommand(head->id);
        TReplyContext context = ContextFromEcho(head->text);
        ASSERT_EQ(context.command, "/stats");
        for (const QByteArray& line : {QByteArrayLiteral("1018 INFO \"john's record:\""),
                                       QByteArrayLiteral("1018 INFO \"Normal games: 1-0-0\""),
                                       QByteArrayLiteral("1018 INFO \"Ladder games: 2-0-0\"")}) {
            const TStatsLine out = InterpretStatsLine(line, context.argument);
            EXPECT_EQ(out.user, "john");
            if (out.heading)
                shown.append("# " + *out.heading);
            context.argument = out.argument;
            if (out.text)
                shown.append(*out.text);
        }
    }
    const QList<QByteArray> expected = {
        "# Starcraft - Brood War statistics:",
        "Normal games: 1-0-0",
        "Ladder games: 2-0-0",
        "# Starcraft statistics:",
        "Normal games: 1-0-0",
        "Ladder games: 2-0-0",
        "# Warcraft II Battle.net Edition statistics:",
        "Normal games: 1-0-0",
        "Ladder games: 2-0-0",
    };
    EXPECT_EQ(shown, expected);
    ASSERT_TRUE(queue.Head().has_value());
    EXPECT_EQ(queue.Head()->text, "/whois waiting") << "the poll pass waits behind the queries";
}
