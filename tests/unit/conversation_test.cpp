// The allowance of windows that open by themselves, and what a waiting conversation counts.
#include "conversations/Conversation.h"

#include <gtest/gtest.h>
#include <vector>

using namespace vorn;

namespace {

struct AllowanceCase
{
    const char* what;
    int count;
    qint64 spanMs;
    std::vector<qint64> takes;
    std::vector<bool> answers;
};

class OpenAllowance : public ::testing::TestWithParam<AllowanceCase>
{
};

} // namespace

// One allowance lives through a whole case, so an answer depends on the takes before it. `answers`
// needs one entry for each entry in `takes`, as the two vectors are compared whole.
TEST_P(OpenAllowance, AtMostCountInAnySpan)
{
    const AllowanceCase& c = GetParam();
    TOpenAllowance allowance(c.count, c.spanMs);
    std::vector<bool> answers;
    for (qint64 t : c.takes)
        answers.push_back(allowance.Take(t));
    EXPECT_EQ(answers, c.answers) << c.what;
}

// In the second case 0, 10 and 20 fill the three places. 59999 is refused because the take at 0 is
// not yet 60000 old; 60000 is exactly that far away and passes. 60005 must wait for the take at 10
// to age out, which 60010 achieves.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenAllowance,
    ::testing::Values(
        AllowanceCase{"a burst: the first three",
                      3,
                      60000,
                      {0, 1, 2, 3, 4},
                      {true, true, true, false, false}},
        AllowanceCase{"a span after the first, its place is free again",
                      3,
                      60000,
                      {0, 10, 20, 59999, 60000, 60005, 60010, 60020},
                      {true, true, true, false, true, false, true, true}},
        AllowanceCase{"refusals use up nothing",
                      1,
                      100,
                      {0, 50, 99, 100, 150, 200},
                      {true, false, false, true, false, true}},
        AllowanceCase{"none allowed", 0, 60000, {0, 100000}, {false, false}},
        AllowanceCase{
            "openings far apart", 2, 1000, {0, 5000, 10000, 15000}, {true, true, true, true}}));

// The two whispers differ in their flag and speaker yet both count, while the undelivered entry
// between them does not.
TEST(Conversation, CountsItsWhispersNotItsNotices)
{
    TConversation c;
    EXPECT_EQ(c.Whispers(), 0);
    c.entries.append({TConversationEntry::Kind::Whisper, "a", "hi", true, {}});
    c.entries.append({TConversationEntry::Kind::NotDelivered, "gone", "back", false, {}});
    c.entries.append({TConversationEntry::Kind::Whisper, "me", "yo", false, {}});
    EXPECT_EQ(c.Whispers(), 2);
}
