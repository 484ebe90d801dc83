/*
 * Checks how the tray's picture and tip are chosen from the presence, an unread whisper and the
 * current notice. A table covers the choice by itself; a second test takes the notice's picture
 * from a live TTrayNotices, posting notices and then ending them by hand.
 */
#include "app/TrayNotices.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

using P = TTrayPicture;
using S = LoginState;
using T = TTrayTip;

const char* Name(P picture)
{
    switch (picture) {
    case P::Program:
        return "Program";
    case P::Users:
        return "Users";
    case P::Message:
        return "Message";
    case P::Online:
        return "Online";
    case P::Away:
        return "Away";
    case P::Dnd:
        return "Dnd";
    case P::Offline:
        return "Offline";
    case P::Connecting:
        return "Connecting";
    }
    return "?";
}

} // namespace

TEST(ChooseTrayView, Table)
{
    struct Case
    {
        const char* what;
        TTrayFacts facts; // presence, unread, the notice's picture
        TTrayView view;   // picture, tip
    };
    // P::Program as the notice's picture means no notice, so the tip is the status. P::Users wins
    // over everything, then comes the unread envelope, then the presence. P::Message does not show
    // by itself: with nothing unread, an Away user gets the Away picture while the tip stays with
    // the notice.
    const Case cases[] = {
        {"online, nothing else", {S::Online, false, P::Program}, {P::Online, T::Status}},
        {"away", {S::Away, false, P::Program}, {P::Away, T::Status}},
        {"do not disturb", {S::Dnd, false, P::Program}, {P::Dnd, T::Status}},
        {"offline", {S::Offline, false, P::Program}, {P::Offline, T::Status}},
        {"connecting", {S::Connecting, false, P::Program}, {P::Connecting, T::Status}},
        {"no state yet looks offline", {S::None, false, P::Program}, {P::Offline, T::Status}},

        {"an online notice over the presence", {S::Away, false, P::Users}, {P::Users, T::Notice}},
        {"an online notice over an unread whisper",
         {S::Online, true, P::Users},
         {P::Users, T::Notice}},
        {"the notice ended: the unread whisper is back",
         {S::Online, true, P::Program},
         {P::Message, T::Status}},
        {"unread whatever the presence", {S::Dnd, true, P::Program}, {P::Message, T::Status}},
        {"unread while offline", {S::Offline, true, P::Program}, {P::Message, T::Status}},
        {"the new-message notice with its whisper unread",
         {S::Online, true, P::Message},
         {P::Message, T::Notice}},
        {"its whisper seen: the words stay, the envelope goes",
         {S::Away, false, P::Message},
         {P::Away, T::Notice}},
    };
    for (const Case& c : cases) {
        const TTrayView got = ChooseTrayView(c.facts);
        // One side is made a std::string because two plain char pointers would be compared by
        // address; the names make a failure readable.
        EXPECT_EQ(Name(got.picture), std::string(Name(c.view.picture))) << c.what;
        EXPECT_EQ(got.tip, c.view.tip) << c.what;
    }
}

// The notices' own timing fed to the table, as the tray view does at each change.
TEST(ChooseTrayView, OnlineNoticesComeAndGoOverAnUnreadWhisper)
{
    TTrayNotices notices([] { return QStringLiteral("VORN: Online"); });
    // Asks for the picture at each call, so one lambda follows the notices as they change. Unread
    // stays true throughout.
    const auto view = [&] { return ChooseTrayView({S::Online, true, notices.Picture()}); };

    notices.Post(QStringLiteral("VORN: New message from neo"), P::Message, false);
    EXPECT_EQ(view(), (TTrayView{P::Message, T::Notice}));
    for (const char* hint : {"VORN: User trinity is online", "VORN: User morpheus is online"}) {
        notices.Post(QString::fromLatin1(hint), P::Users, true);
        EXPECT_EQ(view(), (TTrayView{P::Users, T::Notice})) << hint;
        EXPECT_TRUE(notices.TrayTimer().isActive());
    }
    // Called directly instead of waiting for the timer. One call ends the notices although three
    // were posted, and the whisper, still unread, brings the envelope back.
    notices.TrayTimerTimer();
    EXPECT_EQ(notices.Hint(), "VORN: Online");
    EXPECT_EQ(view(), (TTrayView{P::Message, T::Status}));
}
