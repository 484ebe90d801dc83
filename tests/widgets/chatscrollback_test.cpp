/*
 * Checks what a chat window shows of earlier conversations and that this never gets back into the
 * log. Converse writes a first log with john at a fixed time; a test then reopens him through the
 * registry, or builds windows directly where two must be alike. The earlier whispers stand at the
 * top of the document, EarlierBlocks counts them together with the dividing line, and the new
 * header follows at that number. The tests read colours, links and texts from the document, send
 * mouse events to its view, and compare the log's bytes after a close.
 */
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/HistoryTail.h"
#include "conversations/ShownText.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "formats/RtfParser.h"
#include "platform/ui/Browser.h"
#include "support/Recorders.h"
#include "support/StateGuards.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

// Declared in QString's own namespace, where googletest's lookup by argument finds it; that is a
// real namespace if Qt was built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Takes the blocks from "from" up to but not including "to", so (0, EarlierBlocks()) is the
// scrollback with its line and (EarlierBlocks(), blockCount()) the new conversation.
QList<QTextBlock> blocks(const QTextDocument& doc, int from, int to)
{
    QList<QTextBlock> out;
    for (int i = from; i < to; ++i)
        out.append(doc.findBlockByNumber(i));
    return out;
}

// The colours the fragments of the blocks are shown in.
QSet<QRgb> colours(const QList<QTextBlock>& shown)
{
    // Being a set, it has one entry exactly when all the fragments share a colour.
    QSet<QRgb> out;
    for (const QTextBlock& b : shown) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.insert(it.fragment().charFormat().foreground().color().rgb());
    }
    return out;
}

bool between(int value, int a, int b)
{
    // The ends may come in either order, since text is darker than its background in one palette
    // and lighter in another. The ends themselves don't count.
    return value > std::min(a, b) && value < std::max(a, b);
}

// Fixed times make the stamps known in advance and let two logs written in one run be equal byte
// for byte.
const QDateTime kFirst(QDate(2026, 12, 1), QTime(9, 30));
const QDateTime kSecond(QDate(2026, 12, 2), QTime(18, 5));

class ChatScrollback : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(History())); }

    QString History() const { return dir.filePath(QStringLiteral("history")); }
    QString Log(const char* user) const { return HistoryFilePath(History(), user); }

    // The folder is a parameter so that two windows for the same user can write to different logs.
    // Commands are dropped, and the hooks for the toolbar stay unset because no test here uses
    // them.
    TChatHooks Hooks(const QString& folder)
    {
        TChatHooks h;
        h.insertCommand = [](const QByteArray&) {};
        h.offline = [] { return false; };
        h.iniPath = dir.filePath(QStringLiteral("Vorn.ini"));
        h.historyFolder = folder;
        return h;
    }
    TChatWindows& Windows()
    {
        if (!windows)
            windows = std::make_unique<TChatWindows>(
                [](const QByteArray& u) { return "_" + u.toLower() + "ChatForm"; },
                Hooks(History()));
        return *windows;
    }
    // The first conversation with john: count whispers, every third one ours.
    void Converse(int count, const QByteArray& extra = {})
    {
        // Built without the registry, which has no way here to pass the header's time. Whispers 0,
        // 3, 6 and so on are sent by demo, the others received from john.
        auto* w = new TChatForm("john", "_johnChatForm", Hooks(History()), kFirst);
        for (int i = 0; i < count; ++i)
            w->AppendWhisperAt(kFirst, i % 3 == 0 ? "demo" : "john",
                               "said " + QByteArray::number(i),
                               i % 3 == 0 ? TChatForm::Side::Sent : TChatForm::Side::Received);
        if (!extra.isEmpty())
            w->AppendWhisperAt(kFirst, "john", extra, TChatForm::Side::Received);
        // Writes the log without closing, so the window is deleted by hand. A failed assertion
        // returns from the function, which works because it returns nothing.
        ASSERT_TRUE(w->WriteOut());
        delete w;
    }
    static bool Close(TChatForm* w)
    {
        const bool closed = w->close();
        // Delivers the deletion that the close has posted, as no event loop is running. After true
        // the window no longer exists.
        if (closed)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }

    QTemporaryDir dir;
    MessageRecorder messages;
    // Last member, so it is destroyed before the folder and the message recorder.
    std::unique_ptr<TChatWindows> windows;
};

} // namespace

// Reopened, the window shows the last 20 whispers of the log greyed, their stamps as they were,
// above the "earlier" line and the new header; markup in them is text.
TEST_F(ChatScrollback, AReopenedWindowShowsTheEndOfTheLogGreyed)
{
    // 24 whispers and the extra one make 25, numbered 0 to 24. The last 20 begin with number 5,
    // which is john's since 5 % 3 = 2; number 6 is demo's.
    Converse(24, "<a href=\"http://evil.example/\">x</a> &amp; {\\b}");
    TChatForm* w = Windows().Open("john");
    const QTextDocument& doc = *w->ChatMemo()->document();
    const int earlier = w->EarlierBlocks();
    // Two blocks a whisper and one for the line make 41. The line is therefore block 40, and block
    // 39, at earlier - 2, has the text of the last whisper.
    ASSERT_EQ(earlier, 2 * 20 + 1) << "20 whispers, then the line";

    const QTextBlock first = doc.findBlockByNumber(0);
    EXPECT_EQ(first.text(), QStringLiteral("john (2026-12-01 09:30)")) << "said 5's speaker";
    EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(doc.findBlockByNumber(1).text(), QStringLiteral("said 5"));
    EXPECT_GT(doc.findBlockByNumber(1).blockFormat().leftMargin(), 0);
    EXPECT_EQ(doc.findBlockByNumber(2).text(), QStringLiteral("demo (2026-12-01 09:30)"));
    EXPECT_EQ(doc.findBlockByNumber(earlier - 2).text(),
              QStringLiteral("<a href=\"http://evil.example/\">x</a> &amp; {\\b}"));

    const QTextBlock line = doc.findBlockByNumber(earlier - 1);
    EXPECT_EQ(line.text(), QStringLiteral("earlier"));
    EXPECT_TRUE(line.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    EXPECT_EQ(line.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(
        doc.findBlockByNumber(earlier).text().startsWith(QStringLiteral("--------------- ")))
        << "the new conversation's header follows";

    // One grey, derived from the palette: between its text and the view's background, and
    // another for another palette.
    const QSet<QRgb> grey = colours(blocks(doc, 0, earlier));
    ASSERT_EQ(grey.size(), 1);
    const QColor shown = QColor::fromRgb(*grey.begin());
    const QPalette light = w->palette();
    // One channel is enough to show that the grey lies strictly between text and background.
    EXPECT_TRUE(between(shown.red(), light.color(QPalette::WindowText).red(),
                        light.color(QPalette::Button).red()))
        << shown.name().toStdString();
    for (const TRtfColour& c : HistoryColours())
        EXPECT_NE(shown, QColor(c.red, c.green, c.blue));
    // The text is now light and the background dark, with values far from the usual ones. Setting
    // the palette on the open window must colour the scrollback anew, without a reopening.
    QPalette dark = light;
    dark.setColor(QPalette::WindowText, QColor(250, 240, 200));
    dark.setColor(QPalette::Button, QColor(20, 30, 60));
    w->setPalette(dark);
    const QSet<QRgb> darkGrey = colours(blocks(doc, 0, earlier));
    ASSERT_EQ(darkGrey.size(), 1);
    const QColor shownDark = QColor::fromRgb(*darkGrey.begin());
    // 200 and 60 are the blue parts of the two colours set above.
    EXPECT_TRUE(between(shownDark.blue(), 200, 60)) << shownDark.name().toStdString();
    EXPECT_NE(shownDark, shown);
    EXPECT_EQ(colours(blocks(doc, earlier, doc.blockCount())).contains(shownDark.rgb()), false)
        << "the new conversation keeps its colours";
    delete w;
    EXPECT_TRUE(messages.messages.isEmpty());
}

// A conversation that opened with the first of the 20 brings its header, as the log has it.
TEST_F(ChatScrollback, AShortLogIsShownWholeWithItsHeader)
{
    Converse(3);
    TChatForm* w = Windows().Open("john");
    const QTextDocument& doc = *w->ChatMemo()->document();
    // The header, two blocks for each of 3 whispers and the line: 8. The empty paragraph that
    // follows the header in the log is left out, so the first speaker is block 1.
    ASSERT_EQ(w->EarlierBlocks(), 1 + 2 * 3 + 1);
    EXPECT_EQ(doc.findBlockByNumber(0).text(),
              QStringLiteral("--------------- 2026-12-01 09:30 ---------------"));
    EXPECT_EQ(doc.findBlockByNumber(1).text(), QStringLiteral("demo (2026-12-01 09:30)"));
    delete w;

    TChatForm* stranger = Windows().Open("mary");
    EXPECT_EQ(stranger->EarlierBlocks(), 0) << "no log";
    EXPECT_EQ(stranger->ChatMemo()->document()->blockCount(), 2);
    delete stranger;
}

// What the window writes is the new conversation alone: the log ends up byte for byte as a
// window without scrollback leaves it.
TEST_F(ChatScrollback, TheScrollbackIsNeverWrittenAgain)
{
    // More whispers than the scrollback takes, so the log is longer than what the window shows of
    // it.
    Converse(30);
    const QString plainFolder = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(plainFolder));
    // Both folders start from the same bytes, so any difference at the end comes from the
    // scrollback.
    ASSERT_TRUE(writeFile(HistoryFilePath(plainFolder, "john"), readFile(Log("john"))));

    const QList<TLoggedEntry> earlier = ReadLastWhispers(Log("john"), kScrollbackWhispers);
    ASSERT_EQ(earlier.size(), 20);
    // The two windows differ in the list of earlier whispers and in their folder; the time is the
    // same.
    auto* shown = new TChatForm("john", "_johnChatForm", Hooks(History()), kSecond, earlier);
    auto* plain = new TChatForm("john", "_johnChatForm", Hooks(plainFolder), kSecond);
    ASSERT_GT(shown->EarlierBlocks(), 0);
    // The same steps for both, chosen to cover what is shown differently from how it is logged: a
    // link, a text 10 bytes over the limit and a whisper that was not delivered.
    for (TChatForm* w : {shown, plain}) {
        w->AppendWhisperAt(kSecond, "john", "see http://example.com/x. ok",
                           TChatForm::Side::Received);
        w->AppendWhisperAt(kSecond, "demo", QByteArray(kShownTextBytes + 10, 'z'),
                           TChatForm::Side::Sent);
        w->WhisperNotDelivered("again", "User is offline");
    }
    EXPECT_TRUE(Close(shown));
    EXPECT_TRUE(Close(plain));
    const QByteArray written = readFile(Log("john"));
    EXPECT_EQ(written, readFile(HistoryFilePath(plainFolder, "john")));
    EXPECT_FALSE(written.contains("earlier"));
    // The last whisper of the first conversation was on show in the scrollback; a second copy in
    // the log would make this 2.
    EXPECT_EQ(written.count("said 29"), 1);

    // A window that reopens with the header alone writes nothing, scrollback or not.
    TChatForm* quiet = Windows().Open("john");
    ASSERT_GT(quiet->EarlierBlocks(), 0);
    EXPECT_TRUE(Close(quiet));
    EXPECT_EQ(readFile(Log("john")), written);
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ChatScrollback, ALogThatCannotBeReadGivesNoScrollbackAndNoMessage)
{
    const struct
    {
        const char* user;
        // Bytes that aren't RTF, RTF that breaks off inside its colour table, plain text that
        // looks like a conversation, and an empty file.
        QByteArray content;
    } cases[] = {
        {"garbage", QByteArray(5000, '\xff')},
        {"torn", "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}{\\colortbl;\\red1"},
        {"plain", "john (2026-12-01 09:30)\r\nhello\r\n"},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(Log(c.user), c.content));
        TChatForm* w = Windows().Open(c.user);
        EXPECT_EQ(w->EarlierBlocks(), 0) << c.user;
        // The window must still work over such a log: the whisper makes the close write, and that
        // has to succeed without a message.
        w->AppendWhisper(c.user, "new", TChatForm::Side::Received);
        EXPECT_TRUE(Close(w)) << c.user;
    }
    // A folder in the log's place exists but can't be read as a file.
    ASSERT_TRUE(QDir().mkpath(Log("folder")));
    TChatForm* w = Windows().Open("folder");
    EXPECT_EQ(w->EarlierBlocks(), 0);
    delete w;
    EXPECT_EQ(messages.messages.size(), 0);
}

// An address in a whisper, new or earlier, is an underlined link in the text's own colour;
// a click on it hands it to the browser, a click beside it or a selection does not, and the
// log has the text alone.
TEST_F(ChatScrollback, AddressesAreLinksThatOpenInTheBrowser)
{
    Converse(1, "earlier https://old.example/a");
    // Declared before the guard, so the list outlives the handler that adds to it.
    QList<QUrl> opened;
    const THandlerGuard<BrowserHandler> browser(SetBrowserHandler,
                                                [&](const QUrl& u) { opened.append(u); });
    TChatForm* w = Windows().Open("john");
    // The address has a bracket pair of its own, followed by a bracket and a full stop that belong
    // to the sentence. The markup after it holds something that looks like a link but must stay
    // text.
    const QByteArray text =
        "see http://example.com/a_(b)). <a href=\"javascript:alert(1)\">x</a> \"quoted\"";
    w->AppendWhisper("john", text, TChatForm::Side::Received);
    // The clicks below aim at positions on the screen, so the view needs a size and has to be laid
    // out and shown first.
    w->resize(600, 400);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    const QTextDocument& doc = *w->ChatMemo()->document();
    const QTextBlock entry = doc.lastBlock();
    EXPECT_EQ(entry.text(), QString::fromLatin1(text)) << "shown as it came";
    QStringList anchors;
    for (auto it = entry.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (f.isAnchor()) {
            anchors << it.fragment().text() + QLatin1Char('>') + f.anchorHref();
            EXPECT_TRUE(f.fontUnderline());
            EXPECT_EQ(f.foreground().color(), kChatReceivedColour);
        }
    }
    // The link keeps "(b)", whose brackets match, and leaves out the ")." behind it.
    EXPECT_EQ(anchors,
              QStringList{QStringLiteral("http://example.com/a_(b)>http://example.com/a_(b)")});

    const auto pointAt = [w, &entry](int offset) {
        QTextCursor c(entry);
        c.setPosition(entry.position() + offset);
        // A cursor's rectangle is a thin bar at the left edge of its character; 3 pixels to the
        // right the point is on the character itself.
        return w->ChatMemo()->cursorRect(c).center() + QPoint(3, 0);
    };
    QWidget* view = w->ChatMemo()->viewport();
    // The address begins after "see " at offset 4 and is 24 characters long, so it covers 4 to 27.
    // Offset 10 is on it, 1 is in "see", and 45 is inside the markup's "javascript".
    QTest::mouseClick(view, Qt::LeftButton, {}, pointAt(10));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("http://example.com/a_(b)")));
    QTest::mouseClick(view, Qt::LeftButton, {}, pointAt(1));
    QTest::mouseClick(view, Qt::LeftButton, {}, pointAt(45));
    EXPECT_EQ(opened.size(), 1) << "beside the link, or on the markup";
    QTest::mouseClick(view, Qt::RightButton, {}, pointAt(10));
    EXPECT_EQ(opened.size(), 1);
    // Selecting: from beside the link onto it, and from it to beside it.
    QTest::mousePress(view, Qt::LeftButton, {}, pointAt(1));
    // The move between press and release turns the click into a drag. Both directions are tried,
    // since a check of the press or of the release alone would let one of them open the link.
    QTest::mouseMove(view, pointAt(10));
    QTest::mouseRelease(view, Qt::LeftButton, {}, pointAt(10));
    QTest::mousePress(view, Qt::LeftButton, {}, pointAt(10));
    QTest::mouseMove(view, pointAt(1));
    QTest::mouseRelease(view, Qt::LeftButton, {}, pointAt(1));
    EXPECT_EQ(opened.size(), 1) << "a selection opens nothing";

    // The earlier link, greyed, opens too.
    const QTextBlock old = doc.findBlockByNumber(w->EarlierBlocks() - 2);
    ASSERT_TRUE(old.text().startsWith(QStringLiteral("earlier https")));
    QTextCursor c(old);
    // "earlier " is 8 characters long, so offset 12 is inside "https". The link lies on both sides
    // of that point, and no shift to the right is needed.
    c.setPosition(old.position() + 12);
    QTest::mouseClick(view, Qt::LeftButton, {}, w->ChatMemo()->cursorRect(c).center());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://old.example/a")));

    ASSERT_TRUE(Close(w));
    const TRtfDocument log = ParseRtf(readFile(Log("john")));
    const TRtfParagraph& logged = log.paragraphs.last();
    ASSERT_EQ(logged.runs.size(), 1) << "one run: no link in the log";
    EXPECT_EQ(logged.runs[0].text, QString::fromLatin1(text));
    EXPECT_EQ(logged.runs[0].colour, HistoryReceived);
    // HYPERLINK is the word that marks a link field in RTF, so the raw bytes are searched for it,
    // apart from what the parser makes of them.
    EXPECT_FALSE(readFile(Log("john")).contains("HYPERLINK"));
}
