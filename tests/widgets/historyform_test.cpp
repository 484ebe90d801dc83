/*
 * Tests the history browser on RTF logs written into a temporary folder: listing, opening, finding
 * backwards, saving, printing and deleting, then the main window's History command, and last the
 * reading of long logs in blocks. Logs load while the event loop turns, so Text() waits for
 * reading to end before it returns the view's content, while the cursor helpers do not wait.
 * Dialogs and message boxes are answered by handlers and recorders installed for a limited scope.
 * For long logs the expected text comes from parsing the whole file at once, and the view must
 * match a stretch of it.
 */
#include "app/ui/MainUnit.h"
#include "app/ui/UserListView.h"
#include "config/Settings.h"
#include "conversations/HistoryBlocks.h"
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/ui/HistoryUnit.h"
#include "conversations/ui/PrinterSetup.h"
#include "formats/CodePage.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"
#include "formats/ui/RtfExport.h"
#include "formats/ui/RtfReader.h"
#include "platform/ui/SaveDialog.h"
#include "support/PdfText.h"
#include "support/Recorders.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <optional>

// GoogleTest finds this by argument-dependent lookup, so it must stand in the global namespace,
// where QString lives, and not in the unnamed one below.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace vorn;
using namespace vorn::test;

namespace {

// Sets the members by name and leaves the rest of the run at its defaults.
TRtfRun Run(const QString& text, int colour, bool bold = false)
{
    TRtfRun r;
    r.text = text;
    r.colour = colour;
    r.bold = bold;
    return r;
}

// A log as the chat window writes it: a bold header, then speakers and their lines.
QByteArray Log(const QString& user, const QStringList& lines)
{
    TRtfDocument doc = HistoryDocument();
    TRtfParagraph header;
    header.runs = {Run(QStringLiteral("Conversation with ") + user, HistoryDefault, true)};
    doc.paragraphs.append(header);
    for (const QString& line : lines) {
        TRtfParagraph p;
        p.runs = {Run(user + QStringLiteral(": "), HistorySpeaker), Run(line, HistoryReceived)};
        // 120 twips are 6 points, which is 8 pixels at 96 dots per inch. The test of loading
        // expects a left margin of 8.0 from this.
        p.leftIndentTwips = 120;
        doc.paragraphs.append(p);
    }
    return WriteRtf(doc);
}

QStringList ListedNames(const QListView* list)
{
    QStringList names;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        names.append(list->model()->index(i, 0).data().toString());
    return names;
}

int Count(const QListView* list)
{
    return list->model()->rowCount();
}

bool NoneSelected(const QListView* list)
{
    return list->selectionModel()->selectedIndexes().isEmpty();
}

QModelIndexList Entries(const QListView* list, const QString& name)
{
    const QAbstractItemModel* model = list->model();
    // -1 asks for every hit, so a caller can tell a name listed twice from one listed once.
    return model->match(model->index(0, 0), Qt::DisplayRole, name, -1, Qt::MatchExactly);
}

// Looks at each fragment's weight, which shows whether the log was loaded with its formatting and
// not as plain text: the header that Log() writes is bold.
bool AnyBold(const QTextDocument& doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                return true;
    return false;
}

class HistoryForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form.FormCreate(Folder());
    }
    QString Folder() const { return dir.filePath(QStringLiteral("home/history")); }
    // Fits only names that are file names as they stand. The test with the over-long name gets its
    // path from HistoryFilePath().
    QString PathOf(const QString& name) const { return Folder() + QLatin1Char('/') + name; }
    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(PathOf(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file reads as empty bytes, so comparisons with expected content fail instead of
    // stopping the test.
    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Lists the folder again, as showing the browser does.
    void Reshow()
    {
        // Hiding comes first because show() on a visible form leaves the list as it was.
        form.hide();
        form.show();
    }
    // Goes through the list's current entry, so choosing the entry that is already current sends
    // no change. The test that needs a repeat uses mouse clicks instead.
    void Choose(const QString& name)
    {
        const QModelIndexList items = Entries(form.FileList(), name);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        form.FileList()->setCurrentIndex(items.front()); // as the arrow keys do
    }
    // The view once the blocks being read are in.
    void Settle() const
    {
        // The time limit makes a block that never arrives a failed test and not an endless loop.
        QDeadlineTimer deadline(10000);
        while (form.Reading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(form.Reading()) << "the block being read never came";
    }
    QString Text() const
    {
        // Without this wait the text could be read while a block is still on its way.
        Settle();
        return form.HistoryMemo()->toPlainText();
    }
    QString Selected() const { return form.HistoryMemo()->textCursor().selectedText(); }
    int SelectionStart() const { return form.HistoryMemo()->textCursor().selectionStart(); }

    // Outlives the form, because members are destroyed in reverse order.
    QTemporaryDir dir;
    THistoryForm form;
};

} // namespace

TEST_F(HistoryForm, CreationMakesTheFolderAndShowingListsItAgain)
{
    EXPECT_TRUE(QFileInfo(Folder()).isDir());
    EXPECT_EQ(form.windowTitle(), "History");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Count(form.FileList()), 0);

    WriteFile(QStringLiteral("zed"), Log(QStringLiteral("zed"), {}));
    WriteFile(QStringLiteral("Bob"), Log(QStringLiteral("Bob"), {}));
    WriteFile(QStringLiteral("alice"), Log(QStringLiteral("alice"), {}));
    // Only folders are left out of the list; a file ending in .tmp is shown like any other.
    WriteFile(QStringLiteral("alice.tmp"), "{\\rtf1 leftover}");
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("not a log")));
    EXPECT_EQ(Count(form.FileList()), 0) << "the folder is not watched";
    form.show();
    // Sorted without regard to case. By character code Bob would come first.
    EXPECT_EQ(ListedNames(form.FileList()), (QStringList{"alice", "alice.tmp", "Bob", "zed"}));
    EXPECT_TRUE(NoneSelected(form.FileList()));

    Choose(QStringLiteral("Bob"));
    WriteFile(QStringLiteral("carl"), Log(QStringLiteral("carl"), {}));
    form.show(); // already visible: list and selection stay
    EXPECT_EQ(Count(form.FileList()), 4);
    EXPECT_EQ(form.FileList()->selectionModel()->selectedIndexes().size(), 1);
    Reshow();
    EXPECT_EQ(Count(form.FileList()), 5);
    EXPECT_TRUE(NoneSelected(form.FileList()));
    // Listing again drops the selection but does not touch the loaded text.
    EXPECT_TRUE(Text().startsWith(QStringLiteral("Conversation with Bob")))
        << "the view keeps what was loaded";
}

TEST_F(HistoryForm, ChoosingLoadsTheLogFormattedOrClearsForAVanishedFile)
{
    WriteFile(QStringLiteral("alice"), Log(QStringLiteral("alice"), {QStringLiteral("hi <b>")}));
    WriteFile(QStringLiteral("bob"), Log(QStringLiteral("bob"), {QStringLiteral("yo")}));
    form.show();
    Choose(QStringLiteral("alice"));
    EXPECT_EQ(form.windowTitle(), "History: alice");
    // The "<b>" in the message is text and must come through as three characters.
    EXPECT_EQ(Text(), "Conversation with alice\nalice: hi <b>");
    EXPECT_TRUE(AnyBold(*form.HistoryMemo()->document()));
    EXPECT_EQ(form.HistoryMemo()->document()->begin().next().blockFormat().leftMargin(), 8.0);

    // The list isn't refreshed, so bob's entry can still be chosen although his file is gone.
    ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("bob"))));
    Choose(QStringLiteral("bob"));
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(form.windowTitle(), "History: alice") << "the caption stays";
}

TEST_F(HistoryForm, ClickingTheChosenEntryAgainLoadsItAgain)
{
    WriteFile(QStringLiteral("alice"), Log(QStringLiteral("alice"), {}));
    WriteFile(QStringLiteral("bob"), Log(QStringLiteral("bob"), {}));
    form.show();
    QListView* list = form.FileList();
    const auto click = [list](const QString& name) {
        const QModelIndex item = Entries(list, name).front();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    };
    click(QStringLiteral("alice"));
    EXPECT_TRUE(Text().startsWith(QStringLiteral("Conversation with alice")));
    // Shows bob's log while alice stays the current entry. The next click therefore changes
    // nothing in the list, and the click itself has to load the log.
    ASSERT_TRUE(form.ShowUserHistory("bob")); // the chat window's History, the list untouched
    EXPECT_TRUE(Text().startsWith(QStringLiteral("Conversation with bob")));
    click(QStringLiteral("alice"));
    EXPECT_TRUE(Text().startsWith(QStringLiteral("Conversation with alice")));
    EXPECT_EQ(form.windowTitle(), "History: alice");
}

TEST_F(HistoryForm, FindWalksEveryMatchBackThenReportsTheBeginningAndStartsAtTheEnd)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {QStringLiteral("Hello FOO world"),
                                                                 QStringLiteral("foo and foofoo"),
                                                                 QStringLiteral("Fo o")}));
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    const QString text = Text();
    QList<int> matches;
    // Plain-text offsets serve as cursor positions because a paragraph break counts as one
    // character in both. The matches are at 33, 48, 56 and 59 and are expected in the order 59,
    // 56, 48, 33; "Fo o" is no match.
    for (int at = 0; (at = int(text.indexOf(QStringLiteral("foo"), at, Qt::CaseInsensitive))) >= 0;
         ++at)
        matches.prepend(at); // the view opens at the end: the last match comes first
    ASSERT_EQ(matches.size(), 4);

    MessageRecorder messages;
    QTest::keyClicks(form.FindEdit(),
                     QStringLiteral("fOo")); // no Enter: the field is used as typed
    QAction* find = form.findChild<QAction*>(QStringLiteral("FindButton"));
    // The second round proves that the search starts at the end again after it has reported the
    // beginning.
    for (int round = 0; round < 2; ++round) {
        for (int m : matches) {
            find->trigger();
            EXPECT_EQ(SelectionStart(), m) << "round " << round;
            EXPECT_EQ(Selected().toLower(), "foo");
        }
        EXPECT_TRUE(messages.messages.isEmpty());
        find->trigger();
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text, "Beginning of document reached.");
        EXPECT_EQ(messages.messages[0].caption, "Information");
        EXPECT_EQ(messages.messages[0].icon, MsgIcon::Information);
        EXPECT_FALSE(form.HistoryMemo()->textCursor().hasSelection());
        // The cursor goes to the end without a selection, which is where the next search starts.
        EXPECT_EQ(form.HistoryMemo()->textCursor().position(), text.size());
        // Each round expects exactly one message, so the last round's must go.
        messages.messages.clear();
    }
    // Enter in the field finds as the button does.
    QTest::keyClick(form.FindEdit(), Qt::Key_Return);
    EXPECT_EQ(SelectionStart(), matches[0]);
    QTest::keyClick(form.FindEdit(), Qt::Key_Enter);
    EXPECT_EQ(SelectionStart(), matches[1]);
}

TEST_F(HistoryForm, FindStartsBeforeTheSelectionStart)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {QStringLiteral("aaaa xa")}));
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    MessageRecorder messages;
    form.FindEdit()->setText(QStringLiteral("aa"));
    const int line = int(Text().indexOf(QStringLiteral("aaaa")));
    // A selection that is no match: the search starts before it, whatever it holds.
    QTextCursor c = form.HistoryMemo()->textCursor();
    // The anchor is at 6 and the cursor at 3, which selects "a x" out of "aaaa xa".
    c.setPosition(line + 6);
    c.setPosition(line + 3, QTextCursor::KeepAnchor);
    form.HistoryMemo()->setTextCursor(c);
    form.FindButtonClick();
    // Only the start of a match has to lie before the selection: the "aa" at 2 and 3 reaches into
    // the selection and still counts.
    EXPECT_EQ(SelectionStart(), line + 2);
    // Overlapping matches are each found.
    form.FindButtonClick();
    EXPECT_EQ(SelectionStart(), line + 1);
    form.FindButtonClick();
    EXPECT_EQ(SelectionStart(), line);
    form.FindButtonClick();
    EXPECT_EQ(messages.messages.size(), 1);

    // The last message put the cursor at the end, so with an empty text the search reports the
    // beginning at once and moves nowhere.
    form.FindEdit()->clear(); // an empty text finds nothing
    form.FindButtonClick();
    EXPECT_EQ(messages.messages.size(), 2);
}

TEST_F(HistoryForm, SaveAppliesTheExtensionRuleAndTheChosenFormat)
{
    WriteFile(QStringLiteral("amy"),
              Log(QStringLiteral("amy"), {QStringLiteral("caf\u00e9 {x} \\ ok")}));
    WriteFile(QStringLiteral("ben"), Log(QStringLiteral("ben"), {QStringLiteral("other")}));
    form.show();
    Choose(QStringLiteral("amy"));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // Plain text is written as UTF-8 with CR LF after each line, the last one included.
    const QByteArray plain =
        QStringLiteral("Conversation with amy\r\namy: caf\u00e9 {x} \\ ok\r\n").toUtf8();

    // Filter 1 is plain text and filter 2 is RTF. The filter alone sets the format, so e.txt can
    // hold RTF and f.rtf plain text. The three-letter endings here are kept; a name with no
    // ending, a bare dot, or an ending of one, two or four letters gets the filter's own ending
    // added, as in g.b.txt and i..txt.
    const struct
    {
        const char* answered;
        int filter;
        const char* written;
        bool rtf;
    } cases[] = {
        {"a", 1, "a.txt", false},     {"b", 2, "b.rtf", true},
        {"c.log", 1, "c.log", false}, {"d.log", 2, "d.log", true},
        {"e.txt", 2, "e.txt", true},  {"f.rtf", 1, "f.rtf", false},
        {"g.b", 1, "g.b.txt", false}, {"h.tx", 2, "h.tx.rtf", true},
        {"i.", 1, "i..txt", false},   {"j.html", 2, "j.html.rtf", true},
    };
    QList<TSaveDialogRequest> requests;
    for (const auto& c : cases) {
        const QString answered = out + QLatin1Char('/') + QLatin1String(c.answered);
        {
            // The handler lives only for this one save, since the next row needs another answer.
            const THandlerGuard<SaveDialogHandler> dialog(
                SetSaveDialogHandler, [&](const TSaveDialogRequest& r) {
                    requests.append(r);
                    return TSaveDialogAnswer{true, answered, c.filter};
                });
            form.findChild<QAction*>(QStringLiteral("SaveButton"))->trigger();
        }

        const QString written = out + QLatin1Char('/') + QLatin1String(c.written);
        EXPECT_TRUE(QFile::exists(written)) << c.answered << " -> " << c.written;
        // Where an ending was added, the name as answered must not be created as well.
        if (written != answered) {
            EXPECT_FALSE(QFile::exists(answered)) << c.answered;
        }
        const QByteArray bytes = ReadFile(written);
        if (c.rtf) {
            EXPECT_TRUE(bytes.startsWith("{\\rtf1")) << c.written;
            EXPECT_EQ(ParseRtf(bytes).PlainText(),
                      "Conversation with amy\namy: caf\u00e9 {x} \\ ok");
        } else {
            EXPECT_EQ(bytes, plain) << c.written;
        }
    }
    ASSERT_FALSE(requests.isEmpty());
    // The name offered is that of the chosen entry.
    EXPECT_EQ(requests[0].fileName, "amy");
    EXPECT_EQ(requests[0].filters, (QStringList{"Plain text (*.txt)", "Rich Text Format (*.rtf)"}));

    // The view goes on showing logs as rich text.
    Choose(QStringLiteral("ben"));
    Settle();
    EXPECT_TRUE(AnyBold(*form.HistoryMemo()->document()));
}

TEST_F(HistoryForm, SaveOffersAnEmptyNameWithoutSelectionAndStopsOnCancel)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {}));
    // Loads the log without selecting it in the list. The offered name comes from the selection,
    // so it is empty.
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    std::optional<TSaveDialogRequest> asked;
    const THandlerGuard<SaveDialogHandler> dialog(
        SetSaveDialogHandler, [&](const TSaveDialogRequest& r) {
            asked = r;
            // The path comes with a refusal, so the form has to look at the flag before it uses
            // the path.
            return TSaveDialogAnswer{false, dir.filePath(QStringLiteral("x")), 1};
        });
    form.SaveButtonClick();
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->fileName, "");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.txt"))));
}

TEST_F(HistoryForm, SaveAsksBeforeReplacingTheFileItsExtensionNames)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {}));
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    // The dialog is answered with "log", but the file that gets written is log.txt. Only the form
    // knows that name, so it has to ask about replacing the file itself.
    const QString target = dir.filePath(QStringLiteral("log.txt"));
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        {
            // The inner scope closes the file, so its content is on disk before the save.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        MessageRecorder messages(answer);
        {
            const THandlerGuard<SaveDialogHandler> dialog(
                SetSaveDialogHandler, [&](const TSaveDialogRequest&) {
                    return TSaveDialogAnswer{true, dir.filePath(QStringLiteral("log")), 1};
                });
            form.SaveButtonClick();
        }
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].caption, "Confirmation");
        EXPECT_EQ(messages.messages[0].buttons, MsgButtons::YesNo);
        // Covers both answers in one comparison: the old content must be there after No and gone
        // after Yes.
        EXPECT_EQ(ReadFile(target) == "keep me", answer == MsgResult::No);
    }
}

TEST_F(HistoryForm, DeleteAsksAndOnYesRemovesTheLogAndEmptiesTheView)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {}));
    WriteFile(QStringLiteral("ben"), Log(QStringLiteral("ben"), {}));
    form.show();
    QAction* del = form.findChild<QAction*>(QStringLiteral("DeleteButton"));
    {
        MessageRecorder messages(MsgResult::Yes);
        // With no selection the button does nothing, not even ask, although the recorder would
        // have said yes.
        del->trigger(); // nothing selected
        EXPECT_TRUE(messages.messages.isEmpty());
    }
    Choose(QStringLiteral("amy"));
    {
        MessageRecorder messages(MsgResult::No);
        del->trigger();
        ASSERT_EQ(messages.messages.size(), 1);
        const TMessageRequest& q = messages.messages[0];
        EXPECT_EQ(q.text, "Do you really want to delete selected user's history?");
        EXPECT_EQ(q.caption, "Confirmation");
        EXPECT_EQ(q.icon, MsgIcon::Question);
        EXPECT_EQ(q.buttons, MsgButtons::YesNo);
    }
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("amy"))));
    // After No, both the file and the view must be as before.
    EXPECT_FALSE(Text().isEmpty());
    {
        MessageRecorder messages(MsgResult::Yes);
        del->trigger();
        EXPECT_EQ(messages.messages.size(), 1);
    }
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("amy"))));
    EXPECT_EQ(ListedNames(form.FileList()), QStringList{"ben"});
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(form.windowTitle(), "History: amy") << "the caption is not changed";

    // A selected log that has vanished: no question.
    Choose(QStringLiteral("ben"));
    // The entry stays selected but its file is gone, so the form has to look for the file before
    // it asks.
    ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("ben"))));
    MessageRecorder messages(MsgResult::Yes);
    del->trigger();
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(HistoryForm, PrintGoesThroughThePrinterSetupUnderTheJobTitle)
{
    WriteFile(QStringLiteral("amy"),
              Log(QStringLiteral("amy"), {QStringLiteral("printed line caf\u00e9 <b>")}));
    form.show();
    Choose(QStringLiteral("amy"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QStringList titles;
    // The handler captures this by reference, so one handler can first cancel and then accept.
    bool confirm = false;
    const THandlerGuard<PrinterSetupHandler> setup(SetPrinterSetupHandler, [&](QPrinter& printer) {
        // The title is already set when the setup is asked, so it is recorded for the cancelled
        // attempt too.
        titles.append(printer.docName());
        // Sends the job into a file, so the test needs no printer and can read back what was
        // printed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return confirm;
    });
    QAction* print = form.findChild<QAction*>(QStringLiteral("PrintButton"));
    print->trigger();
    EXPECT_FALSE(QFile::exists(pdf)) << "cancelled";

    confirm = true;
    MessageRecorder messages;
    print->trigger();
    const QByteArray bytes = ReadFile(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GT(bytes.size(), 500);
    // The job title is the document's title: UTF-16 in the info dictionary.
    QByteArray title = "\xfe\xff";
    for (const QChar ch : QStringLiteral("VORN: amy history"))
        title += QByteArray(1, '\0') + char(ch.unicode());
    EXPECT_TRUE(bytes.contains(title)) << "job title in the PDF";
    const QStringList lines = PdfTextLines(bytes);
    ASSERT_GE(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], "Conversation with amy");
    EXPECT_EQ(lines[1], "amy: printed line caf\u00e9 <b>");
    EXPECT_TRUE(messages.messages.isEmpty());

    // With nothing selected the name part is empty.
    Reshow();
    print->trigger();
    // The third title has two spaces, one on each side of the missing name.
    EXPECT_EQ(titles, (QStringList{"VORN: amy history", "VORN: amy history", "VORN:  history"}));
}

TEST_F(HistoryForm, PrintToAnUnwritableFileIsReported)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {}));
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    const THandlerGuard<PrinterSetupHandler> setup(SetPrinterSetupHandler, [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so the PDF can't be opened and the print job has to fail.
        printer.setOutputFileName(dir.filePath(QStringLiteral("missing/folder/out.pdf")));
        return true;
    });
    MessageRecorder messages;
    form.PrintButtonClick();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].caption, "Error");
}

TEST_F(HistoryForm, NamesThatCannotBeFilesInTheFolderHaveNoLog)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {}));
    // The first name leads back to amy's real log, so checking only that a file exists would let
    // it through. The last is given its length because a plain C string would end at the zero
    // byte.
    for (const QByteArray& name : {QByteArray("../history/amy"), QByteArray(".."), QByteArray("."),
                                   QByteArray(""), QByteArray("a\0b", 3)})
        EXPECT_FALSE(form.ShowUserHistory(name)) << name.constData();
    EXPECT_FALSE(form.isVisible());
}

// A log under a name too long for one file name sits in folders of its parts; the browser
// lists it under the name, opens it, and deleting it takes the folders.
TEST_F(HistoryForm, ALogUnderANameTooLongForAFileNameIsListedOpenedAndDeleted)
{
    // 301 bytes, more than the 255 that common file systems allow in one name. The byte E9 is not
    // ASCII, so the listed name has to pass through ToDisplay().
    const QByteArray longName = QByteArray(180, 'k') + "\xE9" + QByteArray(120, 'k');
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {}));
    AddConversation(HistoryFilePath(Folder(), longName), Log(QStringLiteral("long one"), {}));
    Reshow();
    const QString shown = ToDisplay(longName);
    EXPECT_EQ(ListedNames(form.FileList()), (QStringList{"amy", shown}));
    Choose(shown);
    EXPECT_TRUE(Text().contains(QStringLiteral("long one")));
    EXPECT_TRUE(form.ShowUserHistory(longName));

    MessageRecorder messages(MsgResult::Yes);
    form.findChild<QAction*>(QStringLiteral("DeleteButton"))->trigger();
    EXPECT_EQ(ListedNames(form.FileList()), QStringList{"amy"});
    // Lists hidden entries and folders too, so any part of the long name's folders left behind
    // would show.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"amy"});
}

namespace {

// The main window's History command against the browser, on a home folder of its own.
class MainFormHistory : public HistoryForm
{
protected:
    // The base class comes first, since it makes the folder and the browser that the rest uses.
    // Settings go back to their defaults, and the ini file is placed in the same home folder as
    // the logs.
    void SetUp() override
    {
        HistoryForm::SetUp();
        CurrentSettings().Assign(TSettings{});
        TProgramOptions o = TestProgramOptions(dir.path(), nullptr, kGatewayPort);
        o.iniPath = dir.filePath(QStringLiteral("home/Vorn.ini"));
        program = std::make_unique<TProgram>(o);
        main = &program->MainForm();
        ASSERT_TRUE(program->Create());
        main->SetHistoryForm(&form);
        for (const char* n : {"amy", "ben"})
            main->LoadEntry(n);
    }
    // Runs even when an ASSERT in SetUp() stopped it halfway, hence the check of the pointer.
    void TearDown() override
    {
        if (main)
            main->Exit();
    }
    // A negative row leaves nothing selected, as if no user had been picked.
    void Select(int row) const
    {
        QItemSelectionModel* sel = main->UserList()->selectionModel();
        sel->clearSelection();
        if (row >= 0)
            sel->select(main->UserList()->model()->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Declared before the program, so it is still there to catch messages while the program is
    // destroyed. The program in turn goes before the base class's form, whose address the main
    // window holds.
    MessageRecorder messages;
    std::unique_ptr<TProgram> program;
    TMainForm* main = nullptr;
};

} // namespace

TEST_F(MainFormHistory, HistoryShowsTheSelectedUsersLogOrTheEmptyBrowser)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {QStringLiteral("hello")}));
    QAction* history = main->findChild<QAction*>(QStringLiteral("HistoryButton"));

    Select(0);
    history->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "History: amy");
    EXPECT_EQ(Text(), "Conversation with amy\namy: hello");
    // The main window opens the log by user name, and the browser's own list stays without a
    // selection.
    EXPECT_TRUE(NoneSelected(form.FileList()));

    Select(-1);
    history->trigger();
    EXPECT_TRUE(form.isVisible());
    // Here the caption goes back to the bare title, unlike after a delete or a vanished file,
    // where it stays.
    EXPECT_EQ(form.windowTitle(), "History");
    EXPECT_TRUE(Text().isEmpty());

    // Loads amy's log again so that the next step has text and a caption to clear.
    Select(0);
    history->trigger();
    Select(1); // no log for ben
    history->trigger();
    EXPECT_EQ(form.windowTitle(), "History");
    EXPECT_TRUE(Text().isEmpty());
}

namespace {

// A conversation as a chat window writes it, under its dated header line.
QByteArray DatedConversation(int n, const QString& said, int lines = 12)
{
    // Each line's label holds the conversation and line number, so "amy (29.11)" is the last line
    // of the last of 30. The text passed in goes on the middle line, number 6 of 12. The date is
    // day 1 + n of March: n = 2 gives 2004-03-03, and n = 40 gives 2004-03-41, which no other
    // conversation has.
    TRtfDocument doc = HistoryDocument();
    doc.colours.append(TRtfColour{200, 10, 10, false}); // a colour of the log's own, index 5
    doc.paragraphs.append({{Run(QStringLiteral("--------------- 2004-03-%1 12:00 ---------------")
                                    .arg(1 + n, 2, 10, QLatin1Char('0')),
                                HistoryReceived)},
                           0});
    doc.paragraphs.append(TRtfParagraph{});
    for (int i = 0; i < lines; ++i) {
        TRtfParagraph p;
        p.runs = {Run(QStringLiteral("amy (%1.%2)").arg(n).arg(i), HistorySpeaker, true),
                  Run(i == lines / 2 ? said : QStringLiteral(" other line caf\u00e9"),
                      n == 27 && i == 0 ? 5 : HistoryReceived)};
        p.leftIndentTwips = i % 2 ? 160 : 0;
        doc.paragraphs.append(p);
    }
    return WriteRtf(doc);
}

QByteArray DatedLog(int conversations, int wordAt = -1)
{
    // The first conversation is taken as it is; each later one is joined on after the last line is
    // closed. With the default of -1 no conversation gets the needle.
    QByteArray log;
    for (int n = 0; n < conversations; ++n) {
        const QByteArray next = DatedConversation(n, n == wordAt ? QStringLiteral(" the needle")
                                                                 : QStringLiteral(" hay"));
        log = log.isEmpty() ? next : AppendRtfConversation(CloseLastLine(log), next);
    }
    return log;
}

// Blocks of a few conversations, and a view that holds a handful of them.
const THistoryBlockLimits kSmallBlocks{256, 3000, 12000};

} // namespace

TEST_F(HistoryForm, ALongLogShowsItsEndAndReadsOnAsTheViewNearsEitherEnd)
{
    const QByteArray log = DatedLog(30);
    WriteFile(QStringLiteral("amy"), log);
    // The view may hold about 20000 bytes, less than the log, so reading on at one end must drop
    // text at the other.
    form.SetBlockLimits(kSmallBlocks, 20000);
    form.resize(500, 300);
    form.show();
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    QTextEdit* memo = form.HistoryMemo();
    QScrollBar* bar = memo->verticalScrollBar();
    const QString whole = ParseRtf(log).PlainText();

    // The end first, scrolled to; not all of it.
    const QString shown = Text();
    // What is shown must be an exact tail of the whole text, which also shows that the block was
    // cut at a clean place.
    EXPECT_TRUE(whole.endsWith(shown));
    EXPECT_GT(form.ShownStart(), 0);
    EXPECT_EQ(form.ShownEnd(), log.size());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(shown.endsWith(QStringLiteral("amy (29.11) other line caf\u00e9")));

    // Up to the top: each block comes in above, the view staying on the line it showed.
    const auto topLine = [memo] { return memo->cursorForPosition(QPoint(0, 0)).block().text(); };
    qint64 size = 0;
    const qint64 headerEnd =
        HistoryHeaderEnd(FileByteReader(PathOf(QStringLiteral("amy")), size), size);
    int steps = 0;
    // Stops at the end of the RTF header, since nothing that can be shown lies before it. The
    // limit of 100 steps ends the loop if scrolling brings no further block.
    for (; form.ShownStart() > headerEnd && steps < 100; ++steps) {
        // Near the top but not on it, which is enough to start the reading of the block above.
        bar->setValue(bar->minimum() + 5);
        // Read before the event loop runs, so the new block can't be in yet. The same line must be
        // on top after it arrives, though the text above has grown.
        const QString before = topLine();
        Settle();
        EXPECT_EQ(topLine(), before) << "step " << steps;
    }
    EXPECT_GT(steps, 3);
    EXPECT_TRUE(memo->toPlainText().startsWith(whole.left(200)));
    EXPECT_LT(form.ShownEnd(), log.size()) << "the view let go of the end";
    // The limit can be passed by at most one block, as text is added before the other end is cut.
    EXPECT_LE(form.ShownEnd() - form.ShownStart(), 20000 + kSmallBlocks.most);
    // The shown part must be one unbroken stretch: a block lost, doubled or out of place would
    // break the match.
    EXPECT_TRUE(whole.contains(memo->toPlainText()));

    // Down again to the end, read anew.
    for (steps = 0; form.ShownEnd() < log.size() && steps < 100; ++steps) {
        bar->setValue(bar->maximum());
        Settle();
    }
    bar->setValue(bar->maximum());
    Settle();
    EXPECT_TRUE(whole.endsWith(memo->toPlainText()));
    EXPECT_EQ(form.ShownEnd(), log.size());
}

TEST_F(HistoryForm, FindGoesOnIntoEarlierBlocksAndSaysWhereItFoundTheMatch)
{
    const QByteArray log = DatedLog(30, 2);
    WriteFile(QStringLiteral("amy"), log);
    form.SetBlockLimits(kSmallBlocks, 1 << 30);
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    // Makes sure that the needle lies outside the part read first, so the search really has to
    // read earlier blocks.
    ASSERT_FALSE(Text().contains(QStringLiteral("needle")));
    MessageRecorder messages;
    form.FindEdit()->setText(QStringLiteral("NEEDLE"));
    form.FindButtonClick();
    Settle();
    // The search goes from block to block, and reading can pause between two of them, so one
    // Settle() may return too early.
    for (int i = 0; i < 50 && form.HistoryMemo()->textCursor().selectedText().isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Settle();
    }
    EXPECT_EQ(Selected(), "needle");
    EXPECT_TRUE(messages.messages.isEmpty());
    // The place comes from the header of the conversation that holds the match, here number 2.
    EXPECT_EQ(form.FindPlace()->text(), "In the conversation of 2004-03-03 12:00");
    const QTextBlock found = form.HistoryMemo()->textCursor().block();
    EXPECT_EQ(found.text(), "amy (2.6) the needle");

    // The one match: on to the beginning, then from the end again.
    form.FindButtonClick();
    Settle();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, "Beginning of document reached.");
    // With no match selected, the place is cleared as well.
    EXPECT_EQ(form.FindPlace()->text(), "");
    form.FindButtonClick();
    for (int i = 0; i < 50 && Selected().isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Settle();
    }
    EXPECT_EQ(Selected(), "needle");
}

TEST_F(HistoryForm, SaveAndPrintGiveTheWholeLogAsReadingItWholeGave)
{
    const QByteArray log = DatedLog(30);
    WriteFile(QStringLiteral("amy"), log);
    form.SetBlockLimits(kSmallBlocks, 1 << 30);
    form.show();
    Choose(QStringLiteral("amy"));
    Settle();
    // Without this the view might hold the whole log, and the comparisons below would prove
    // nothing.
    ASSERT_GT(form.ShownStart(), 0);

    // What the browser saved when it showed the whole log.
    QTextDocument whole;
    // Same font as the view's document, so that the two RTF outputs differ only if the text or
    // formatting does.
    whole.setDefaultFont(form.HistoryMemo()->document()->defaultFont());
    ReadRtf(whole, log);
    QByteArray plain;
    for (QTextBlock b = whole.begin(); b.isValid(); b = b.next())
        plain += b.text().toUtf8() + "\r\n";
    const QByteArray rtf = WriteRtf(whole, HistoryColours());
    // The log brings a colour of its own, used in conversation 27. It has to be in the expected
    // output, or the comparison would not cover it.
    ASSERT_TRUE(rtf.contains("\\red200\\green10\\blue10;"));

    for (const int filter : {1, 2}) {
        const QString path =
            dir.filePath(filter == 1 ? QStringLiteral("a.txt") : QStringLiteral("a.rtf"));
        const THandlerGuard<SaveDialogHandler> dialog(
            SetSaveDialogHandler, [&](const TSaveDialogRequest&) {
                return TSaveDialogAnswer{true, path, filter};
            });
        form.SaveButtonClick();
        EXPECT_EQ(ReadFile(path), filter == 1 ? plain : rtf) << filter;
    }

    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const THandlerGuard<PrinterSetupHandler> setup(SetPrinterSetupHandler, [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    form.PrintButtonClick();
    const QStringList lines = PdfTextLines(ReadFile(pdf));
    // The first header and the last line together show that the print covers both ends and not
    // only the part on screen.
    EXPECT_TRUE(lines.contains(QStringLiteral("--------------- 2004-03-01 12:00 ---------------")));
    EXPECT_TRUE(lines.contains(QStringLiteral("amy (29.11) other line caf\u00e9")))
        << lines.mid(lines.size() - 5).join(QLatin1Char('|')).toStdString();
}

TEST_F(HistoryForm, ALogThatGrowsWhileShownShowsTheNewConversationAtItsEnd)
{
    const QString path = PathOf(QStringLiteral("amy"));
    // Once with a short log and once with one that opens showing only its end.
    for (const int conversations : {1, 30}) {
        SCOPED_TRACE(conversations);
        QFile::remove(path);
        for (int n = 0; n < conversations; ++n)
            AddConversation(path, DatedConversation(n, QStringLiteral(" hay")));
        form.SetBlockLimits(kSmallBlocks, 1 << 30);
        ASSERT_TRUE(form.ShowUserHistory("amy"));
        const QString before = Text();

        // Nothing is called on the form after this: the browser has to notice the growth by
        // itself.
        AddConversation(path, DatedConversation(40, QStringLiteral(" the news")));
        QDeadlineTimer deadline(10000);
        while (!Text().contains(QStringLiteral("the news")) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QString after = Text();
        // The new conversation is added below the text already shown, which is neither reloaded
        // nor moved.
        EXPECT_TRUE(after.startsWith(before)) << "what was shown stays";
        EXPECT_TRUE(after.endsWith(QStringLiteral("amy (40.11) other line caf\u00e9")));
        // The date occurs only in the new conversation, so a second hit would mean that its block
        // was added twice.
        EXPECT_EQ(after.count(QStringLiteral("2004-03-41")), 1);
        const QString whole = ParseRtf(ReadFile(path)).PlainText();
        EXPECT_TRUE(whole.endsWith(after));
        EXPECT_EQ(form.ShownEnd(), QFileInfo(path).size());
    }

    // Deleted while its end is being read: the view stays empty.
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    form.show();
    // No Settle() before the delete, so a block may still be on its way. When it arrives it must
    // not fill the emptied view.
    Choose(QStringLiteral("amy"));
    MessageRecorder messages(MsgResult::Yes);
    form.DeleteButtonClick();
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(HistoryForm, ALogOpenedAtAPlaceShowsThatConversationAndReadsOnBothWays)
{
    const QByteArray log = DatedLog(30, 14);
    WriteFile(QStringLiteral("amy"), log);
    form.SetBlockLimits(kSmallBlocks, 1 << 30);
    form.resize(500, 300);
    // A byte offset into the file, not a text position. The words are plain ASCII in a single run,
    // so they stand unchanged in the RTF.
    const qint64 needle = log.indexOf("the needle");
    ASSERT_GT(needle, 0);
    ASSERT_TRUE(form.ShowLogAt(PathOf(QStringLiteral("amy")), needle));
    Settle();
    QTextEdit* memo = form.HistoryMemo();
    // Below the document's margin: the line the view begins with.
    const auto topLine = [memo] {
        const int y = int(memo->document()->documentMargin()) + 1;
        return memo->cursorForPosition(QPoint(0, y)).block().text();
    };
    // The match's conversation at the top, its earlier neighbours read in above it.
    EXPECT_EQ(topLine(), "--------------- 2004-03-15 12:00 ---------------");
    EXPECT_LE(form.ShownStart(), needle);
    EXPECT_GT(form.ShownEnd(), needle);
    // The rest of the log has not been read yet, so the loop below has something to do.
    EXPECT_LT(form.ShownEnd(), log.size());

    // On down to the log's end, and up to its beginning: the whole log, each part once.
    QScrollBar* bar = memo->verticalScrollBar();
    for (int steps = 0; form.ShownEnd() < log.size() && steps < 100; ++steps) {
        bar->setValue(bar->maximum());
        Settle();
    }
    // Ends when the first conversation's header opens the text, not when the scroll bar is at 0,
    // because each block read in above moves the view down again.
    for (int steps = 0;
         !memo->toPlainText().startsWith(QStringLiteral("--------------- 2004-03-01")); ++steps) {
        ASSERT_LT(steps, 100);
        bar->setValue(0);
        Settle();
    }
    // The limit on the view is far above the log's size, so nothing was dropped, and a gap or
    // overlap between blocks would show as a difference.
    EXPECT_EQ(memo->toPlainText(), ParseRtf(log).PlainText());
}
