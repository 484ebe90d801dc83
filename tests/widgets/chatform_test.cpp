/*
 * Runs chat windows against a temporary folder and checks what comes out of them: the blocks of
 * the document, the commands and calls that reach the hooks, and the log on disk. A window comes
 * from Open, is fed by AppendWhisper or through its input field, and ends by Close or by delete.
 * Closing writes the size and, if more than the header is there, the conversation, which the tests
 * read back as RTF. Formatting is compared as strings from describe. What a test needs from a
 * window has to be taken before a successful close, since that frees it.
 */
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/ShownText.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/ChatWindows.h"
#include "formats/CodePage.h"
#include "formats/RtfParser.h"
#include "formats/ui/RtfExport.h"
#include "formats/ui/RtfReader.h"
#include "platform/IniFile.h"
#include "support/Recorders.h"
#include "support/StateGuards.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

// googletest finds PrintTo by the namespace of its argument, so it has to be declared where
// QString lives. The macro opens a namespace if Qt was built inside one and is empty otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A block as "li<twips> [#rrggbb(b)]text" per run of one format, in the log's colours (the ones
// shown in their place are palette_test's).
QString describe(const QTextBlock& block)
{
    // Margins are kept in pixels and the log counts twips, 15 to a pixel at 96 dpi. An indent of
    // 160 twips is a margin of about 10.67, which times 15 rounds back to 160.
    QString line = QStringLiteral("li%1").arg(std::lround(block.blockFormat().leftMargin() * 15));
    QString lastTag;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        QString tag = FileColour(f).name();
        if (f.fontWeight() >= QFont::Bold)
            tag += QLatin1Char('b');
        // A tag is written where colour or weight changes, so neighbouring fragments that differ
        // in something else, such as italics, read as one run. A block without text has no
        // fragments and gives the bare "li" part.
        if (tag != lastTag)
            line += QStringLiteral(" [") + tag + QLatin1Char(']');
        lastTag = tag;
        line += it.fragment().text();
    }
    return line;
}

// The index in the list is the block's number, so blocks[3] and findBlockByNumber(3) are the same
// paragraph.
QStringList describe(const QTextDocument& doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        out << describe(b);
    return out;
}

// The window's text from its header on, without the earlier conversations above it.
QString conversationText(const TChatForm* w)
{
    QStringList lines;
    // Block numbers start at 0, so the count of earlier blocks is also the number of the first
    // block after them. With no scrollback it is 0 and the whole text is returned.
    for (QTextBlock b = w->ChatMemo()->document()->findBlockByNumber(w->EarlierBlocks());
         b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(QLatin1Char('\n'));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that is missing and one that is empty both give an empty array; tests that care about
    // the difference ask QFile::exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kReceived = QStringLiteral("#0b770e");
const QString kSent = QStringLiteral("#073e7a");
const QString kSpeaker = QStringLiteral("#808080");
// The colour of runs that are neither header rule, stamp nor whisper: the blanks around the
// header's stamp and the mark after a cut text.
const QString kDefault = QStringLiteral("#6a6a6a");

// The stamp's pattern: date, blank, two digits, the locale's separator, two digits.
bool isStamp(const QString& s)
{
    // The size is compared first, so the fixed indexes after it stay in range. Index 13, the
    // separator between hours and minutes, is left unchecked because it depends on the locale:
    // both "2026-12-01 09:30" and "2026-12-01 09.30" pass.
    return s.size() == 16 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-') &&
           s[10] == QLatin1Char(' ') && s[11].isDigit() && s[12].isDigit() && s[14].isDigit() &&
           s[15].isDigit();
}

// Gives each test its own folder, ini file and registry. The hooks put down what the window asks
// for in plain lists, so a test presses a button and then compares a list.
class ChatForm : public ::testing::Test
{
protected:
    // The log can't be written without this folder; one test removes it to make a write fail.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(History())); }

    QString Ini() const { return dir.filePath(QStringLiteral("Vorn.ini")); }
    QString History() const { return dir.filePath(QStringLiteral("history")); }
    // Joins the name as it is, with no escaping and no search for another letter case. A test that
    // expects an escaped file name has to spell it out.
    QString Log(const QString& name) const { return History() + QLatin1Char('/') + name; }

    // The lambdas capture the fixture, so the windows that hold these hooks must not be used after
    // it is gone.
    TChatHooks Hooks()
    {
        TChatHooks h;
        // Prepending copies a queue whose new commands go to the head, so the list reads newest
        // first.
        h.insertCommand = [this](const QByteArray& c) { queue.prepend(c); };
        // Asked at each call and not copied, so a test can go offline while its window is open.
        h.offline = [this] { return offline; };
        h.addEntry = [this](const QByteArray& n) { added.append(n); };
        h.ignore = [this](const QByteArray& n) { ignored.append(n); };
        h.openProfile = [this](const QByteArray& n) { profiles.append(n); };
        h.showHistory = [this](const QString& path, const QByteArray& user) {
            histories.append({path, user});
        };
        h.iniPath = Ini();
        h.historyFolder = History();
        return h;
    }
    // The window as the registry makes it; deleted by the test or by its own close.
    TChatForm* Open(const QByteArray& user)
    {
        // Made at the first Open and kept for the rest of the test, so that windows opened one
        // after another meet in the same registry and Find can tell whether a name is taken.
        if (!windows)
            windows = std::make_unique<TChatWindows>(
                [](const QByteArray& u) { return "_" + u.toLower() + "ChatForm"; }, Hooks());
        return windows->Create(user);
    }
    // Looks the action up by object name and gives null if there is none, so a renamed action
    // shows up in the tests that trigger it.
    QAction* Action(TChatForm* w, const char* name)
    {
        return w->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Closes the window and lets it go as the event loop would.
    static bool Close(TChatForm* w)
    {
        const bool closed = w->close();
        // A closed window is deleted by a posted event, and no event loop runs here to deliver it.
        // Sending it by hand makes the deletion happen now: after a true result the pointer is
        // dead, after false the window is still there and can be used.
        if (closed)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }

    QTemporaryDir dir;
    MessageRecorder messages;
    bool offline = false;
    QList<QByteArray> queue; // head first
    QList<QByteArray> added, ignored, profiles;
    QList<std::pair<QString, QByteArray>> histories;
    // Declared last and so destroyed first, while the lists, the flag and the folder that its
    // hooks refer to still exist.
    std::unique_ptr<TChatWindows> windows;
};

} // namespace

TEST_F(ChatForm, CreationReadsTheSizeAndWritesTheHeader)
{
    TChatForm* w = Open("<b>john</b>");
    EXPECT_FALSE(w->isVisible()) << "created hidden";
    EXPECT_EQ(w->windowTitle(), "Chat: <b>john</b>");
    EXPECT_EQ(w->objectName(), "_<b>john</b>ChatForm");
    EXPECT_EQ(w->ChatUser(), "<b>john</b>");
    EXPECT_EQ(w->size(), QSize(350, 250));
    EXPECT_EQ(w->minimumSize(), QSize(200, 200));
    EXPECT_TRUE(w->ChatMemo()->isReadOnly());

    const QTextDocument& doc = *w->ChatMemo()->document();
    ASSERT_EQ(doc.blockCount(), 2);
    const QString header = doc.begin().text();
    // 15 dashes and a blank, a stamp of 16 characters, a blank and 15 dashes: 16 + 16 + 16 = 48.
    ASSERT_EQ(header.size(), 48);
    EXPECT_EQ(header.left(16), QStringLiteral("--------------- "));
    EXPECT_EQ(header.right(16), QStringLiteral(" ---------------"));
    EXPECT_TRUE(isStamp(header.mid(16, 16))) << header.toStdString();
    // The blanks beside the stamp are runs of their own in the default colour. Where the pattern
    // has two blanks in a row, the first is the run's text and the second belongs to the next tag.
    EXPECT_EQ(describe(doc.begin()),
              QStringLiteral("li0 [%1]--------------- [%2]  [%3]%4 [%2]  [%1]"
                             "---------------")
                  .arg(kReceived, kDefault, kSent, header.mid(16, 16)));
    EXPECT_TRUE(doc.lastBlock().text().isEmpty());
    delete w;

    {
        // The braces end this object before the next window reads the same file.
        TIniFile ini(Ini());
        ini.WriteInteger("ChatForm", "Width", 420);
        ini.WriteInteger("ChatForm", "Height", 310);
    }
    TChatForm* sized = Open("john");
    EXPECT_EQ(sized->size(), QSize(420, 310));
    sized->resize(500, 260);
    // Nothing was said in this window, yet the close has to save its size: the size doesn't depend
    // on there being a conversation to log.
    ASSERT_TRUE(Close(sized));
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("ChatForm", "Width", 0), 500);
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("ChatForm", "Height", 0), 260);
}

TEST_F(ChatForm, WhisperEntriesAreColouredPlainText)
{
    TChatForm* w = Open("john");
    // Holds HTML tags, an entity and RTF control words together, so a text that is inserted as
    // markup of either kind would come out changed.
    const QByteArray markup = "<b>bold</b> &amp; <a href=\"x\">link</a> {\\rtf1 \\par}";
    w->AppendWhisper("john", markup, TChatForm::Side::Received);
    w->AppendWhisper("demo", "line\nbreak", TChatForm::Side::Sent);
    w->AppendWhisper("<i>x</i>", "", TChatForm::Side::Received);

    const QStringList blocks = describe(*w->ChatMemo()->document());
    // The header and its blank line, then two blocks for each of the three whispers, the speaker's
    // line and the text: 2 + 3 * 2 = 8.
    ASSERT_EQ(blocks.size(), 8);
    const QString speaker = w->ChatMemo()->document()->findBlockByNumber(2).text();
    ASSERT_TRUE(speaker.startsWith(QStringLiteral("john (")));
    EXPECT_TRUE(isStamp(speaker.mid(6, 16))) << speaker.toStdString();
    // "john (" is 6 characters, the stamp 16 and the closing bracket 1, which makes 23.
    EXPECT_EQ(speaker.size(), 23);
    EXPECT_EQ(blocks[2], QStringLiteral("li0 [%1b]").arg(kSpeaker) + speaker);
    EXPECT_EQ(blocks[3], QStringLiteral("li160 [%1]").arg(kReceived) + QString::fromLatin1(markup));
    EXPECT_TRUE(blocks[4].startsWith(QStringLiteral("li0 [%1b]demo (").arg(kSpeaker)));
    EXPECT_EQ(blocks[5], QStringLiteral("li160 [%1]line").arg(kSent) + QChar::LineSeparator +
                             QStringLiteral("break"))
        << "a break in the text stays inside its paragraph";
    EXPECT_TRUE(blocks[6].startsWith(QStringLiteral("li0 [%1b]<i>x</i> (").arg(kSpeaker)));
    // No colour is given because a block without fragments has no run to take it from; the indent
    // belongs to the block and is still there.
    EXPECT_EQ(blocks[7], QStringLiteral("li160")) << "an empty text gives an empty text line";
    delete w;
}

TEST_F(ChatForm, SendQueuesAtTheHeadOrSaysNotConnected)
{
    TChatForm* w = Open("john");
    // A command already waiting shows whether a new one goes before or behind it.
    queue = {"/whois waiting"};
    w->SendButtonClick();
    EXPECT_EQ(queue.size(), 1) << "an empty field sends nothing";

    w->MsgEdit()->setText(QStringLiteral("hello <b>there</b>"));
    QTest::keyClick(w->MsgEdit(), Qt::Key_Return);
    EXPECT_EQ(queue, (QList<QByteArray>{"/w john hello <b>there</b>", "/whois waiting"}));
    EXPECT_TRUE(w->MsgEdit()->text().isEmpty());
    EXPECT_EQ(w->ChatMemo()->document()->blockCount(), 2) << "the gateway's echo shows it";
    // A pasted text's line breaks go out as blanks: one whisper, one line on the wire.
    w->MsgEdit()->setText(QStringLiteral("one\r\ntwo\nthree"));
    w->SendButtonClick();
    // Carriage return and line feed are replaced one by one, so the "\r\n" after "one" leaves two
    // blanks and the "\n" after "two" leaves one.
    EXPECT_EQ(queue.front(), "/w john one  two three");
    queue.removeFirst();

    // Leaves the received colour as the last one used, which the notice below is expected to take
    // over.
    w->AppendWhisper("john", "hi", TChatForm::Side::Received);
    offline = true;
    w->MsgEdit()->setText(QStringLiteral("are you there?"));
    QTest::keyClick(w->MsgEdit(), Qt::Key_Enter);
    EXPECT_EQ(queue.size(), 2) << "nothing is queued while offline";
    EXPECT_EQ(w->MsgEdit()->text(), "are you there?");
    const QStringList blocks = describe(*w->ChatMemo()->document());
    // 2 blocks of header, 2 of the whisper and 1 of the notice. The unsent text stays in the field
    // and gets no entry.
    ASSERT_EQ(blocks.size(), 5);
    EXPECT_EQ(blocks[4], QStringLiteral("li0 [%1]Not connected!").arg(kReceived))
        << "no indent, the colour and weight last used";
    delete w;
}

TEST_F(ChatForm, ToolbarCommands)
{
    TChatForm* w = Open("john@northrend");
    const struct
    {
        const char* name;
        const char* caption;
        const char* hint;
        const char* key;
    } items[] = {
        {"SendButton", "Send ", "", ""},
        {"HistoryButton", "History", "History (Ctrl+Alt+H)", "Ctrl+Alt+H"},
        {"AddUserButton", "Add", "Add user (Ctrl+Alt+N)", "Ctrl+Alt+N"},
        {"IgnoreButton", "Ignore", "Ignore (Ctrl+Alt+I)", "Ctrl+Alt+I"},
    };
    for (const auto& item : items) {
        QAction* a = Action(w, item.name);
        ASSERT_NE(a, nullptr) << item.name;
        EXPECT_EQ(a->text(), QString::fromLatin1(item.caption));
        // The send action has no hint listed and is not compared, since QAction makes up a tooltip
        // from its text when none was set.
        if (*item.hint) {
            EXPECT_EQ(a->toolTip(), QString::fromLatin1(item.hint));
        }
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(item.key))) << item.name;
        EXPECT_EQ(a->shortcutContext(), Qt::WindowShortcut);
    }
    const auto* stats = w->findChild<QToolButton*>(QStringLiteral("StatsButton"));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->toolTip(), "Statistics");
    EXPECT_EQ(stats->menu(), w->StatsMenu());

    Action(w, "AddUserButton")->trigger();
    Action(w, "IgnoreButton")->trigger();
    Action(w, "War3ProfileButton")->trigger();
    Action(w, "War3StatsButton")->trigger();
    EXPECT_EQ(added, QList<QByteArray>{"john@northrend"});
    EXPECT_EQ(ignored, QList<QByteArray>{"john@northrend"});
    EXPECT_EQ(profiles, QList<QByteArray>{"john@northrend"});
    offline = true; // statistics queries are queued whatever the state
    Action(w, "AllStatsButton")->trigger();
    // Newest first: the war3 query, queued before the others, stands at the end. The three from
    // the last action were queued in the order w2bn, star, sexp, so that from the head they run as
    // sexp, star, w2bn.
    EXPECT_EQ(queue,
              (QList<QByteArray>{"/stats john@northrend sexp", "/stats john@northrend star",
                                 "/stats john@northrend w2bn", "/stats john@northrend war3"}));
    delete w;
}

TEST_F(ChatForm, StatisticsSubmenuFollowsTheRealm)
{
    const struct
    {
        // What counts is an @ behind at least one character. "@john" has it at the very start and
        // is treated as a name without a realm, while "j@" is taken as having one although nothing
        // follows.
        QByteArray user;
        bool war3;
    } cases[] = {{"john@northrend", true}, {"john", false}, {"@john", false}, {"j@", true}};
    for (const auto& c : cases) {
        TChatForm* w = Open(c.user);
        // The entries are shown or hidden when the menu is about to open. Emitting the signal does
        // that work without putting a popup on the screen.
        emit w->StatsMenu()->aboutToShow();
        for (const char* n : {"War3StatsButton", "War3ProfileButton"})
            EXPECT_EQ(Action(w, n)->isVisible(), c.war3) << c.user.constData() << ' ' << n;
        for (const char* n :
             {"SexpStatsButton", "StarStatsButton", "W2bnStatsButton", "AllStatsButton"})
            EXPECT_EQ(Action(w, n)->isVisible(), !c.war3) << c.user.constData() << ' ' << n;
        delete w;
    }
}

TEST_F(ChatForm, HistoryShowsTheLogFoundInAnyLetterCase)
{
    TChatForm* w = Open("John");
    Action(w, "HistoryButton")->trigger();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, "No history for this user.");
    EXPECT_EQ(messages.messages[0].caption, "Information");
    EXPECT_EQ(messages.messages[0].icon, MsgIcon::Information);
    EXPECT_TRUE(histories.isEmpty());

    // An empty file under another spelling is enough: the button looks for the log's existence and
    // does not read it here.
    QFile log(Log(QStringLiteral("JOHN")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    Action(w, "HistoryButton")->trigger();
    EXPECT_EQ(messages.messages.size(), 1);
    ASSERT_EQ(histories.size(), 1);
    // The path has the spelling found on disk, while the user is passed on as the window was
    // opened.
    EXPECT_EQ(histories[0].first, Log(QStringLiteral("JOHN")));
    EXPECT_EQ(histories[0].second, "John");
    delete w;
}

TEST_F(ChatForm, ClosingWritesTheConversationOrNothing)
{
    // Only the header: no file, and an existing log stays as it was.
    TChatForm* quiet = Open("john");
    EXPECT_TRUE(Close(quiet));
    EXPECT_FALSE(QFile::exists(Log(QStringLiteral("john"))));
    EXPECT_EQ(windows->Find("john"), nullptr) << "the name is free again";

    // The first conversation is the file.
    TChatForm* w = Open("john");
    w->AppendWhisper("john", "h\xe9llo {braces}", TChatForm::Side::Received);
    // Taken while the document still exists. A first conversation makes up the whole file, so
    // these bytes are what the log must hold.
    const QByteArray written = WriteRtf(*w->ChatMemo()->document(), HistoryColours());
    const QString first = w->ChatMemo()->toPlainText();
    // Escape in the input field closes the window by itself; the deferred deletion is then sent by
    // hand, as in Close.
    QTest::keyClick(w->MsgEdit(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows->Find("john"), nullptr);
    EXPECT_EQ(readFile(Log(QStringLiteral("john"))), written);

    TChatForm* headerOnly = Open("JOHN");
    EXPECT_TRUE(Close(headerOnly));
    EXPECT_EQ(readFile(Log(QStringLiteral("john"))), written);

    // "Not connected!" alone is a conversation; it goes to the log found in another case.
    TChatForm* again = Open("JOHN");
    offline = true;
    again->MsgEdit()->setText(QStringLiteral("x"));
    again->SendButtonClick();
    EXPECT_GT(again->EarlierBlocks(), 0) << "the first conversation shown above";
    // Leaves out the scrollback, which repeats the first conversation and must not get into the
    // log a second time.
    const QString second = conversationText(again);
    EXPECT_TRUE(Close(again));
    EXPECT_FALSE(QFile::exists(Log(QStringLiteral("JOHN"))));
    // The joined text has an empty paragraph between the two conversations, hence two line breaks.
    EXPECT_EQ(ReadRtfText(readFile(Log(QStringLiteral("john")))),
              first + QStringLiteral("\n\n") + second);

    // A name that would leave the folder stays in it.
    TChatForm* escaping = Open("../Vorn.ini");
    escaping->AppendWhisper("x", "y", TChatForm::Side::Received);
    EXPECT_TRUE(Close(escaping));
    // The leading dot becomes %2E and the slash %2F, so the name is one plain file name and can't
    // climb to the folder above; the second dot stays.
    EXPECT_TRUE(QFile::exists(Log(QStringLiteral("%2E.%2FVorn.ini"))));
    // The closes above saved the default width of 350 in this file. That it can still be read
    // shows that the log did not land on top of it.
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("ChatForm", "Width", 0), 350) << "Vorn.ini unharmed";
    EXPECT_TRUE(messages.messages.isEmpty());
}

// A text too long to lay out at once is shown cut, with a mark in a run of its own, received or
// sent; the log gets the whole text in the entry's colour and no mark, and the entries around it
// stay as they were.
TEST_F(ChatForm, ALongTextIsShownCutAndLoggedWhole)
{
    TChatForm* w = Open("john");
    // The limit is filled with one letter, so whatever follows is past the cut: a letter outside
    // ASCII, a long stretch and a line break, all of which the log must still have.
    QByteArray received(kShownTextBytes, 'x');
    received += "\xe9nd of the window";
    received += QByteArray(20000, 'y') + "\r\nlast {line}";
    // One byte over the limit, the shortest text that is cut; the next one fits exactly and must
    // not be.
    const QByteArray sent = QByteArray(kShownTextBytes + 1, 'z');
    const QByteArray fits(kShownTextBytes, 'w');
    w->AppendWhisper("john", received, TChatForm::Side::Received);
    w->AppendWhisper("demo", sent, TChatForm::Side::Sent);
    w->AppendWhisper("john", fits, TChatForm::Side::Received);
    w->AppendWhisper("john", "short", TChatForm::Side::Received);

    const QStringList blocks = describe(*w->ChatMemo()->document());
    ASSERT_EQ(blocks.size(), 10);
    // The mark tells how many bytes are not shown, which is the part beyond the limit.
    const qsizetype receivedCut = received.size() - kShownTextBytes;
    EXPECT_EQ(blocks[3], QStringLiteral("li160 [%1]").arg(kReceived) +
                             QString(kShownTextBytes, QLatin1Char('x')) +
                             QStringLiteral(" [%1]").arg(kDefault) + TextCutMark(receivedCut));
    EXPECT_EQ(blocks[5], QStringLiteral("li160 [%1]").arg(kSent) +
                             QString(kShownTextBytes, QLatin1Char('z')) +
                             QStringLiteral(" [%1]").arg(kDefault) + TextCutMark(1));
    EXPECT_EQ(blocks[7], QStringLiteral("li160 [%1]").arg(kReceived) + QString::fromLatin1(fits))
        << "a text of the limit is shown whole, with no mark";
    EXPECT_EQ(blocks[9], QStringLiteral("li160 [%1]short").arg(kReceived));
    // Strings from describe don't show italics, so the mark's fragment is looked for in the block
    // itself.
    bool italicMark = false;
    const QTextBlock cut = w->ChatMemo()->document()->findBlockByNumber(3);
    for (auto it = cut.begin(); !it.atEnd(); ++it)
        italicMark = italicMark || (it.fragment().text() == TextCutMark(receivedCut) &&
                                    it.fragment().charFormat().fontItalic());
    EXPECT_TRUE(italicMark) << "the mark looks unlike the text";

    ASSERT_TRUE(Close(w));
    const TRtfDocument log = ParseRtf(readFile(Log(QStringLiteral("john"))));
    // The log has a paragraph for each block of the window, so the same numbers find the same
    // entries: texts at 3, 5, 7 and 9 and the speakers before them.
    ASSERT_EQ(log.paragraphs.size(), 10);
    // The paragraph is one run of the whole text in the colour (no failure prints the text).
    const auto loggedWhole = [&log](int paragraph, const QByteArray& text, int colour) {
        QString whole = ToDisplay(text);
        // Each of the two characters of "\r\n" becomes a line separator of its own, so the break
        // stays inside the paragraph and counts twice.
        whole.replace(QStringLiteral("\r\n"), QString(2, QChar::LineSeparator));
        const QList<TRtfRun>& runs = log.paragraphs[paragraph].runs;
        return runs.size() == 1 && runs[0].text == whole && runs[0].colour == colour &&
               !runs[0].bold;
    };
    EXPECT_TRUE(loggedWhole(3, received, HistoryReceived));
    EXPECT_EQ(log.paragraphs[3].leftIndentTwips, 160);
    EXPECT_TRUE(loggedWhole(5, sent, HistorySent));
    EXPECT_TRUE(loggedWhole(7, fits, HistoryReceived));
    EXPECT_TRUE(loggedWhole(9, "short", HistoryReceived));
    EXPECT_TRUE(log.paragraphs[4].Text().startsWith(QStringLiteral("demo (")));
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(ChatForm, AFailedWriteKeepsTheWindowAndTheNextCloseTriesAgain)
{
    TChatForm* w = Open("john");
    w->show();
    w->AppendWhisper("john", "keep me", TChatForm::Side::Received);
    // With its folder gone the log can't be created, which makes the write fail without touching
    // file permissions.
    ASSERT_TRUE(QDir(History()).removeRecursively());
    w->resize(410, 270);
    // False means the close was refused. The pointer stays valid, and the window keeps the whisper
    // that could not be saved.
    EXPECT_FALSE(Close(w));
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].caption, "Error");
    EXPECT_EQ(messages.messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(messages.messages[0].text.contains(Log(QStringLiteral("john"))))
        << messages.messages[0].text.toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(windows->Find("john"), w);
    // The new width is in the ini file although the close failed, so saving the size doesn't wait
    // for the log to be written.
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("ChatForm", "Width", 0), 410) << "the size is written";

    ASSERT_TRUE(QDir().mkpath(History()));
    EXPECT_TRUE(Close(w));
    EXPECT_TRUE(
        ReadRtfText(readFile(Log(QStringLiteral("john")))).endsWith(QStringLiteral("keep me")));
}

// At the end every window that holds more than its header, shown or hidden, writes its
// conversation exactly as closing it would; one with the header alone writes nothing.
// Letters of other pages and of no page at all come back from the log exactly, whatever
// encoding brought them; the log stays Windows-1252 with \uN for the rest, so that a log that
// holds only its letters is written as it always was.
TEST_F(ChatForm, TheHistoryLogKeepsEveryCharacterOfEachEncoding)
{
    const TSettingsGuard settings;
    const struct
    {
        TTextEncoding encoding;
        // A hex escape takes in all hex digits that follow it. The Cp1250 text is therefore split
        // in two before its "d", which would otherwise become part of "\xf3".
        QByteArray received;
        QString text;
        QByteArray written; // in the log's line of the text
    } cases[] = {
        {TTextEncoding::Cp1250,
         "\xa3\xf3"
         "d\x9f \xb9",
         QStringLiteral("\u0141\u00f3d\u017a \u0105"), "\\u321?\\'f3d\\u378? \\u261?"},
        {TTextEncoding::Cp1251, "\xc6\xff", QStringLiteral("\u0416\u044f"), "\\u1046?\\u1103?"},
        {TTextEncoding::Utf8, "\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 \xc3\xa9",
         QStringLiteral("\u4e2d\u6587 \U0001F600 \u00e9"),
         "\\u20013?\\u25991? \\u-10179?\\u-8704? \\'e9"},
        {TTextEncoding::Cp1252, "caf\xe9", QStringLiteral("caf\u00e9"), "caf\\'e9"},
    };
    QStringList expected;
    for (const auto& c : cases) {
        // Set before the window opens. All cases write to the same log, so texts received in
        // different encodings end up next to each other in it.
        CurrentSettings().Change([&](TSettings& s) { s.Encoding = c.encoding; });
        TChatForm* w = Open("john");
        w->AppendWhisper("john", c.received, TChatForm::Side::Received);
        ASSERT_TRUE(Close(w));
        expected << c.text;
        const QByteArray raw = readFile(Log(QStringLiteral("john")));
        EXPECT_TRUE(raw.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
        EXPECT_TRUE(raw.contains(c.written)) << raw.toStdString();
        // Every conversation so far, the earlier ones read back the same after each append.
        const TRtfDocument log = ParseRtf(raw);
        QStringList texts;
        for (const TRtfParagraph& p : log.paragraphs) {
            // The indent of 160 picks out the texts of whispers; headers and speakers' lines have
            // none.
            if (p.leftIndentTwips == 160 && !p.Text().isEmpty())
                texts << p.Text();
        }
        EXPECT_EQ(texts, expected);
    }
}

// A text cut in the window is cut between two characters, never inside one, and the log keeps
// the whole of it.
TEST_F(ChatForm, AUtf8TextIsCutBetweenCharacters)
{
    const TSettingsGuard settings;
    CurrentSettings().Change([](TSettings& s) { s.Encoding = TTextEncoding::Utf8; });
    // One byte short of the limit, so the three bytes of the next character begin inside it and
    // end outside.
    QByteArray text(kShownTextBytes - 1, 'x');
    text += "\xe4\xb8\xad\xe6\x96\x87"; // the first of these two characters crosses the limit
    TChatForm* w = Open("john");
    w->AppendWhisper("john", text, TChatForm::Side::Received);
    const QTextBlock entry = w->ChatMemo()->document()->lastBlock();
    // That character is dropped whole: the shown part ends one byte before the limit, and the mark
    // counts the 3 + 3 = 6 bytes of both characters.
    EXPECT_EQ(entry.text(), QString(kShownTextBytes - 1, QLatin1Char('x')) + TextCutMark(6));
    ASSERT_TRUE(Close(w));
    const TRtfDocument log = ParseRtf(readFile(Log(QStringLiteral("john"))));
    ASSERT_FALSE(log.paragraphs.isEmpty());
    // Compared inside EXPECT_TRUE, so a failure doesn't print the very long text.
    EXPECT_TRUE(log.paragraphs.last().Text() ==
                QString(kShownTextBytes - 1, QLatin1Char('x')) + QStringLiteral("\u4e2d\u6587"));
}

TEST_F(ChatForm, WindowsStillOpenAtTheEndWriteTheirConversations)
{
    TChatForm* w = Open("john");
    w->AppendWhisper("john", "kept", TChatForm::Side::Received);
    TChatForm* hidden = Open("mary");
    hidden->AppendWhisper("mary", "kept too", TChatForm::Side::Received);
    // Holds its header alone and must not leave a file, which is why two files are expected from
    // three windows.
    Open("empty");
    w->show();
    // Has to come before DestroyAll: the conversations live in the windows' documents and go with
    // them. After that call the pointers above are dead.
    windows->WriteAll();
    windows->DestroyAll();
    EXPECT_EQ(QDir(History()).entryList(QDir::Files).size(), 2);
    QFile log(HistoryFilePath(History(), "john"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const TRtfDocument written = ParseRtf(log.readAll());
    ASSERT_EQ(written.paragraphs.size(), 4) << "the header, a blank, the speaker, the text";
    EXPECT_EQ(written.paragraphs[3].Text(), QStringLiteral("kept"));
    EXPECT_TRUE(QFile::exists(HistoryFilePath(History(), "mary")));
    EXPECT_FALSE(QFile::exists(HistoryFilePath(History(), "empty")));
    EXPECT_EQ(windows->Find("john"), nullptr);
}
