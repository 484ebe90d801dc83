#include "app/DesktopNotices.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

TOnlineUser U(const QByteArray& name, const QByteArray& place = {}, const QByteArray& program = {})
{
    return {name, place, program};
}

} // namespace

TEST(OnlineNoticeText, OneUserWithDetailsManyUsersCounted)
{
    struct Case
    {
        QList<TOnlineUser> users;
        QString summary;
        QString body;
    };
    QList<TOnlineUser> ten;
    for (char c = 'a'; c < 'a' + 10; ++c)
        ten.append(U(QByteArray(3, c)));
    const Case cases[] = {
        {{}, "", ""},
        {{U("alice", "channel Brood War", "Starcraft")},
         "alice is online",
         "channel Brood War, Starcraft"},
        {{U("alice")}, "alice is online", ""},
        {{U("alice", {}, "Diablo II")}, "alice is online", "Diablo II"},
        // The gateway's bytes, shown through the code page.
        {{U("J\xe9r\xf4me")}, QString::fromUtf8("Jérôme is online"), ""},
        {{U("alice", "game: x"), U("bob")}, "alice and bob are online", "alice: game: x\nbob"},
        {{U("alice"), U("bob"), U("carol")},
         "alice, bob and carol are online",
         "alice\nbob\ncarol"},
        {{U("alice"), U("bob"), U("carol"), U("dave"), U("eve")},
         "alice, bob and 3 more are online",
         "alice\nbob\ncarol\ndave\neve"},
        {ten, "aaa, bbb and 8 more are online", "aaa\nbbb\nccc\nddd\neee\nfff\nggg\nhhh\n..."},
    };
    for (const Case& c : cases) {
        const TNoticeText t = OnlineNoticeText(c.users);
        EXPECT_EQ(t.summary, c.summary) << c.users.size();
        EXPECT_EQ(t.body, c.body) << qPrintable(c.summary);
    }
}

TEST(WhisperNoticeText, FirstLineAsPlainText)
{
    struct Case
    {
        QByteArray text;
        QString body;
    };
    const QByteArray longText(300, 'x');
    const Case cases[] = {
        {"hi there", "hi there"},
        {"first\nsecond", "first"},
        {"  padded \r\nnext", "padded"},
        // Markup is the service's business: the text stays as it came, for it to escape.
        {"<b>bold</b> & co", "<b>bold</b> & co"},
        {"caf\xe9", QString::fromUtf8("café")},
        {"", ""},
        {longText, QString(200, QLatin1Char('x')) + "..."},
    };
    for (const Case& c : cases) {
        const TNoticeText t = WhisperNoticeText("Bob", c.text);
        EXPECT_EQ(t.summary, "Message from Bob");
        EXPECT_EQ(t.body, c.body) << c.text.constData();
    }
}

// The first pass after a login learns presences that were there before Vorn came: no notice
// for them; a later pass and the server's own news of a logon tell of someone who just came.
TEST(WantsOnlineNotice, NotForWhatTheFirstPassLearns)
{
    struct Case
    {
        TOnlineSource source;
        std::optional<int> passesDoneWhenAsked;
        bool notifications;
        bool wanted;
    };
    const Case cases[] = {
        {TOnlineSource::Whois, 0, true, false},
        {TOnlineSource::Whois, 1, true, true},
        {TOnlineSource::Whois, 7, true, true},
        // No "/whois" of this login: the reply cannot be news of this login either.
        {TOnlineSource::Whois, std::nullopt, true, false},
        {TOnlineSource::WatchNotice, 0, true, true},
        {TOnlineSource::WatchNotice, std::nullopt, true, true},
        {TOnlineSource::WatchNotice, 3, false, false},
        {TOnlineSource::Whois, 3, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WantsOnlineNotice(c.source, c.passesDoneWhenAsked, c.notifications), c.wanted)
            << int(c.source) << ' ' << c.passesDoneWhenAsked.value_or(-1) << ' ' << c.notifications;
}

// Whose notice a user joins: a whois reply its own pass's, however late it comes; the server's
// news the pass under way.
TEST(NoticePass, AReplyBelongsToThePassOfItsWhois)
{
    struct Case
    {
        TOnlineSource source;
        std::optional<int> passesDoneWhenAsked;
        int passesDone;
        int pass;
    };
    const Case cases[] = {
        {TOnlineSource::Whois, 2, 2, 2},
        {TOnlineSource::Whois, 2, 3, 2},
        {TOnlineSource::Whois, std::nullopt, 3, 3},
        {TOnlineSource::WatchNotice, 1, 3, 3},
        {TOnlineSource::WatchNotice, std::nullopt, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoticePass(c.source, c.passesDoneWhenAsked, c.passesDone), c.pass)
            << int(c.source) << ' ' << c.passesDoneWhenAsked.value_or(-1) << ' ' << c.passesDone;
}
