#include "app/ui/MainUnit.h"
#include "app/ui/UserListView.h"
#include "config/Settings.h"
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/ui/HistoryUnit.h"
#include "conversations/ui/PrinterSetup.h"
#include "formats/CodePage.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"
#include "platform/ui/SaveDialog.h"
#include "support/PdfText.h"
#include "support/Recorders.h"
#include "support/StateGuards.h"
#include "support/TestMainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <optional>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace vorn;
using namespace vorn::test;

namespace {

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
    return model->match(model->index(0, 0), Qt::DisplayRole, name, -1, Qt::MatchExactly);
}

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
    QString PathOf(const QString& name) const { return Folder() + QLatin1Char('/') + name; }
    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(PathOf(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Lists the folder again, as showing the browser does.
    void Reshow()
    {
        form.hide();
        form.show();
    }
    void Choose(const QString& name)
    {
        const QModelIndexList items = Entries(form.FileList(), name);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        form.FileList()->setCurrentIndex(items.front()); // as the arrow keys do
    }
    QString Text() const { return form.HistoryMemo()->toPlainText(); }
    QString Selected() const { return form.HistoryMemo()->textCursor().selectedText(); }
    int SelectionStart() const { return form.HistoryMemo()->textCursor().selectionStart(); }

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
    WriteFile(QStringLiteral("alice.tmp"), "{\\rtf1 leftover}");
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("not a log")));
    EXPECT_EQ(Count(form.FileList()), 0) << "the folder is not watched";
    form.show();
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
    EXPECT_EQ(Text(), "Conversation with alice\nalice: hi <b>");
    EXPECT_TRUE(AnyBold(*form.HistoryMemo()->document()));
    EXPECT_EQ(form.HistoryMemo()->document()->begin().next().blockFormat().leftMargin(), 8.0);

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
    ASSERT_TRUE(form.ShowUserHistory("bob")); // the chat window's History, the list untouched
    EXPECT_TRUE(Text().startsWith(QStringLiteral("Conversation with bob")));
    click(QStringLiteral("alice"));
    EXPECT_TRUE(Text().startsWith(QStringLiteral("Conversation with alice")));
    EXPECT_EQ(form.windowTitle(), "History: alice");
}

TEST_F(HistoryForm, FindWalksEveryMatchThenReportsTheEndAndStartsAtTheTop)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {QStringLiteral("Hello FOO world"),
                                                                 QStringLiteral("foo and foofoo"),
                                                                 QStringLiteral("Fo o")}));
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    const QString text = Text();
    QList<int> matches;
    for (int at = 0; (at = int(text.indexOf(QStringLiteral("foo"), at, Qt::CaseInsensitive))) >= 0;
         ++at)
        matches.append(at);
    ASSERT_EQ(matches.size(), 4);

    MessageRecorder messages;
    QTest::keyClicks(form.FindEdit(),
                     QStringLiteral("fOo")); // no Enter: the field is used as typed
    QAction* find = form.findChild<QAction*>(QStringLiteral("FindButton"));
    for (int round = 0; round < 2; ++round) {
        for (int m : matches) {
            find->trigger();
            EXPECT_EQ(SelectionStart(), m) << "round " << round;
            EXPECT_EQ(Selected().toLower(), "foo");
        }
        EXPECT_TRUE(messages.messages.isEmpty());
        find->trigger();
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].text, "End of document reached.");
        EXPECT_EQ(messages.messages[0].caption, "Information");
        EXPECT_EQ(messages.messages[0].icon, MsgIcon::Information);
        EXPECT_FALSE(form.HistoryMemo()->textCursor().hasSelection());
        EXPECT_EQ(form.HistoryMemo()->textCursor().position(), 0);
        messages.messages.clear();
    }
    // Enter in the field finds as the button does.
    QTest::keyClick(form.FindEdit(), Qt::Key_Return);
    EXPECT_EQ(SelectionStart(), matches[0]);
    QTest::keyClick(form.FindEdit(), Qt::Key_Enter);
    EXPECT_EQ(SelectionStart(), matches[1]);
}

TEST_F(HistoryForm, FindStartsOneCharacterPastTheSelectionStart)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {QStringLiteral("aaaa xa")}));
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    MessageRecorder messages;
    form.FindEdit()->setText(QStringLiteral("aa"));
    const int line = int(Text().indexOf(QStringLiteral("aaaa")));
    // A selection that is no match: the search starts one past its start, inside it.
    QTextCursor c = form.HistoryMemo()->textCursor();
    c.setPosition(line - 2);
    c.setPosition(line + 3, QTextCursor::KeepAnchor);
    form.HistoryMemo()->setTextCursor(c);
    form.FindButtonClick();
    EXPECT_EQ(SelectionStart(), line);
    // Overlapping matches are each found.
    form.FindButtonClick();
    EXPECT_EQ(SelectionStart(), line + 1);
    form.FindButtonClick();
    EXPECT_EQ(SelectionStart(), line + 2);
    form.FindButtonClick();
    EXPECT_EQ(messages.messages.size(), 1);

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
    const QByteArray plain =
        QStringLiteral("Conversation with amy\r\namy: caf\u00e9 {x} \\ ok\r\n").toUtf8();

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
            const THandlerGuard<SaveDialogHandler> dialog(
                SetSaveDialogHandler, [&](const TSaveDialogRequest& r) {
                    requests.append(r);
                    return TSaveDialogAnswer{true, answered, c.filter};
                });
            form.findChild<QAction*>(QStringLiteral("SaveButton"))->trigger();
        }

        const QString written = out + QLatin1Char('/') + QLatin1String(c.written);
        EXPECT_TRUE(QFile::exists(written)) << c.answered << " -> " << c.written;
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
    EXPECT_EQ(requests[0].fileName, "amy");
    EXPECT_EQ(requests[0].filters, (QStringList{"Plain text (*.txt)", "Rich Text Format (*.rtf)"}));

    // The view goes on showing logs as rich text.
    Choose(QStringLiteral("ben"));
    EXPECT_TRUE(AnyBold(*form.HistoryMemo()->document()));
}

TEST_F(HistoryForm, SaveOffersAnEmptyNameWithoutSelectionAndStopsOnCancel)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {}));
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    std::optional<TSaveDialogRequest> asked;
    const THandlerGuard<SaveDialogHandler> dialog(
        SetSaveDialogHandler, [&](const TSaveDialogRequest& r) {
            asked = r;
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
    const QString target = dir.filePath(QStringLiteral("log.txt"));
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        {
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
    bool confirm = false;
    const THandlerGuard<PrinterSetupHandler> setup(SetPrinterSetupHandler, [&](QPrinter& printer) {
        titles.append(printer.docName());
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
    EXPECT_EQ(titles, (QStringList{"VORN: amy history", "VORN: amy history", "VORN:  history"}));
}

TEST_F(HistoryForm, PrintToAnUnwritableFileIsReported)
{
    WriteFile(QStringLiteral("amy"), Log(QStringLiteral("amy"), {}));
    ASSERT_TRUE(form.ShowUserHistory("amy"));
    const THandlerGuard<PrinterSetupHandler> setup(SetPrinterSetupHandler, [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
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
    for (const QByteArray& name : {QByteArray("../history/amy"), QByteArray(".."), QByteArray("."),
                                   QByteArray(""), QByteArray("a\0b", 3)})
        EXPECT_FALSE(form.ShowUserHistory(name)) << name.constData();
    EXPECT_FALSE(form.isVisible());
}

// A log under a name too long for one file name sits in folders of its parts; the browser
// lists it under the name, opens it, and deleting it takes the folders.
TEST_F(HistoryForm, ALogUnderANameTooLongForAFileNameIsListedOpenedAndDeleted)
{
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
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"amy"});
}

namespace {

// The main window's History command against the browser, on a home folder of its own.
class MainFormHistory : public HistoryForm
{
protected:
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
    void TearDown() override
    {
        if (main)
            main->Exit();
    }
    void Select(int row) const
    {
        QItemSelectionModel* sel = main->UserList()->selectionModel();
        sel->clearSelection();
        if (row >= 0)
            sel->select(main->UserList()->model()->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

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
    EXPECT_TRUE(NoneSelected(form.FileList()));

    Select(-1);
    history->trigger();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "History");
    EXPECT_TRUE(Text().isEmpty());

    Select(0);
    history->trigger();
    Select(1); // no log for ben
    history->trigger();
    EXPECT_EQ(form.windowTitle(), "History");
    EXPECT_TRUE(Text().isEmpty());
}
