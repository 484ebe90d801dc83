/*
 * Checks ShowMessage both with a handler set through SetMessageHandler, which answers in place of
 * a box, and with the real modal QMessageBox. In the box tests ShowMessage does not return until
 * the box is closed, so CloseBoxWhenShown must be called first: its timer fires inside the box's
 * own event loop, copies what is shown into a SeenBox and presses or closes. The checks then run
 * on that copy, after ShowMessage has returned.
 */
#include "platform/ui/MessageBox.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

TEST(MessageHandler, RecordsEachRequestAndItsAnswerIsReturned)
{
    std::vector<TMessageRequest> requests;
    // Stays false once a single request arrives on another thread, so the one check at the end
    // covers both calls.
    bool onWindowThread = true;
    const vorn::test::THandlerGuard<MessageHandler> scoped(
        SetMessageHandler, [&](const TMessageRequest& request) {
            requests.push_back(request);
            onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
            // The two calls get different answers, No for the Yes/No request and Cancel for the
            // worker's, so an answer that reached the wrong caller would show.
            return request.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
        });

    EXPECT_EQ(ShowMessage(nullptr, kCaptionConfirmation, QStringLiteral("Remove?"),
                          MsgIcon::Question, MsgButtons::YesNo),
              MsgResult::No);

    // From a worker the box is handed to the window thread and the worker gets the answer.
    std::atomic<int> fromWorker{-1};
    std::thread worker([&] {
        fromWorker = static_cast<int>(ShowMessage(nullptr, kCaptionError, QStringLiteral("Failed"),
                                                  MsgIcon::Error, MsgButtons::OkCancel));
    });
    // Joining straight away would block the window thread, which has to run the handler before the
    // worker can go on.
    const bool answered = vorn::test::SpinUntil([&] { return fromWorker.load() != -1; });
    // Comes before the assertion, because an early return would destroy a joinable std::thread and
    // end the process.
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(fromWorker.load(), static_cast<int>(MsgResult::Cancel));

    // The worker starts after the first call has returned, so the order is fixed: index 0 is the
    // confirmation, index 1 the worker's error.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].caption, kCaptionConfirmation);
    EXPECT_EQ(requests[0].text, QStringLiteral("Remove?"));
    EXPECT_EQ(requests[0].icon, MsgIcon::Question);
    EXPECT_EQ(requests[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(requests[1].caption, kCaptionError);
    EXPECT_EQ(requests[1].icon, MsgIcon::Error);
    EXPECT_TRUE(onWindowThread);
}

TEST(MessageHandler, SettingOneReturnsThePreviousOne)
{
    MessageHandler first = [](const TMessageRequest&) { return MsgResult::Yes; };
    const MessageHandler before = SetMessageHandler(first);
    // Puts the earlier handler back and yields first, which is recognised by its answer, Yes.
    const MessageHandler returned = SetMessageHandler(before);
    ASSERT_TRUE(returned);
    EXPECT_EQ(returned({}), MsgResult::Yes);
}

// What the open box showed, seen while it was open.
struct SeenBox
{
    bool found = false;
    QString title;
    QString text;
    // Differs from the PlainText expected later, so a record that was never filled in cannot pass.
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Waits for the modal box, notes what it shows and closes it with act.
void CloseBoxWhenShown(SeenBox* seen, std::function<void(QMessageBox*)> act)
{
    // On the heap because it must outlive this function; seen must likewise last until the box has
    // closed.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, act = std::move(act)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No box yet, or one not yet on screen: the next tick, 5 ms later, looks again.
        if (box == nullptr || !box->isVisible())
            return;
        timer->stop();
        // The running lambda belongs to this timer's connection, so deletion waits until control
        // is back in an event loop.
        timer->deleteLater();
        seen->found = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->format = box->textFormat();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        // Last, since closing the box lets ShowMessage return and the box need not outlive that.
        act(box);
    });
    timer->start();
}

TEST(MessageBox, ShowsMarkupAsPlainText)
{
    SeenBox seen;
    CloseBoxWhenShown(&seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    const QString markup = QStringLiteral("<b>x</b> & <a href=\"http://example.com\">y</a>");
    EXPECT_EQ(ShowMessage(nullptr, kCaptionInformation, markup, MsgIcon::Information),
              MsgResult::Ok);

    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, markup);
    EXPECT_EQ(seen.title, kCaptionInformation);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

struct ButtonCase
{
    const char* name;
    MsgIcon icon;
    MsgButtons buttons;
    QMessageBox::Icon shownIcon;
    QMessageBox::StandardButtons shownButtons;
    QMessageBox::StandardButton click; // NoButton: the box is closed without a button
    MsgResult expected;
};

class MessageBoxButtons : public ::testing::TestWithParam<ButtonCase>
{
};

TEST_P(MessageBoxButtons, AnswerIsTheButtonPressed)
{
    const ButtonCase& row = GetParam();
    SeenBox seen;
    CloseBoxWhenShown(&seen, [click = row.click](QMessageBox* box) {
        // QMessageBox ignores a close when it has no escape button, so these rows also show that
        // each button set has one: Ok alone, Cancel beside Ok, No beside Yes.
        if (click == QMessageBox::NoButton)
            box->close();
        else
            box->button(click)->click();
    });
    EXPECT_EQ(ShowMessage(nullptr, kCaptionError, QStringLiteral("text"), row.icon, row.buttons),
              row.expected);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.icon, row.shownIcon);
    EXPECT_EQ(seen.buttons, row.shownButtons);
}

const QMessageBox::StandardButtons kOk = QMessageBox::Ok;
const QMessageBox::StandardButtons kOkCancel = QMessageBox::Ok | QMessageBox::Cancel;
const QMessageBox::StandardButtons kYesNo = QMessageBox::Yes | QMessageBox::No;

// OkOfOkCancel and OkCancelClosed show the same two buttons; the first clicks Ok and expects Ok,
// the second closes the box and expects Cancel. The name field becomes the test's suffix, so it
// must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxButtons,
    ::testing::Values(
        ButtonCase{"Ok", MsgIcon::Information, MsgButtons::Ok, QMessageBox::Information, kOk,
                   QMessageBox::Ok, MsgResult::Ok},
        ButtonCase{"OkClosed", MsgIcon::Warning, MsgButtons::Ok, QMessageBox::Warning, kOk,
                   QMessageBox::NoButton, MsgResult::Ok},
        ButtonCase{"OkOfOkCancel", MsgIcon::Error, MsgButtons::OkCancel, QMessageBox::Critical,
                   kOkCancel, QMessageBox::Ok, MsgResult::Ok},
        ButtonCase{"Cancel", MsgIcon::Error, MsgButtons::OkCancel, QMessageBox::Critical, kOkCancel,
                   QMessageBox::Cancel, MsgResult::Cancel},
        ButtonCase{"OkCancelClosed", MsgIcon::Warning, MsgButtons::OkCancel, QMessageBox::Warning,
                   kOkCancel, QMessageBox::NoButton, MsgResult::Cancel},
        ButtonCase{"Yes", MsgIcon::Question, MsgButtons::YesNo, QMessageBox::Question, kYesNo,
                   QMessageBox::Yes, MsgResult::Yes},
        ButtonCase{"No", MsgIcon::Question, MsgButtons::YesNo, QMessageBox::Question, kYesNo,
                   QMessageBox::No, MsgResult::No},
        ButtonCase{"YesNoClosed", MsgIcon::Question, MsgButtons::YesNo, QMessageBox::Question,
                   kYesNo, QMessageBox::NoButton, MsgResult::No}),
    [](const auto& row) { return row.param.name; });

} // namespace
