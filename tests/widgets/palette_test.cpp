/*
 * Checks that the text colours of the chat, history and console windows stay readable under a
 * light and a dark palette, while logs, saved files and printouts keep the stored colours. A scope
 * object swaps the application's palette, and helpers flatten a text document into runs that carry
 * two colours, the shown one and the one for the file, so that tests can judge the two apart. The
 * fixture supplies a temporary folder and a conversation that uses the whole colour table; its log
 * goes from the chat window to disk and from there into the browser. A log has to be written out
 * before the browser is asked for it, and the browser must have finished reading before its
 * document is examined.
 */
#include "conversations/HistoryColours.h"
#include "conversations/HistoryLog.h"
#include "conversations/ShownText.h"
#include "conversations/ui/ChatUnit.h"
#include "conversations/ui/HistoryUnit.h"
#include "formats/RtfParser.h"
#include "formats/RtfWriter.h"
#include "formats/ui/RtfReader.h"
#include "gateway/CommandQueue.h"
#include "gateway/ConsoleLog.h"
#include "gateway/ui/ConsoleLogView.h"
#include "gateway/ui/ConsoleUnit.h"
#include "platform/ui/DarkPalette.h"
#include "platform/ui/SaveDialog.h"
#include "platform/ui/ShownColour.h"
#include "support/Recorders.h"
#include "support/SpinUntil.h"
#include "support/StateGuards.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

using namespace vorn;
using namespace vorn::test;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to stand in the
// namespace where QColor is declared. Failed comparisons then print a name such as #ff0000 instead
// of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QColor& colour, std::ostream* out)
{
    *out << colour.name().toStdString();
}
QT_END_NAMESPACE

namespace {

QPalette FusionPalette()
{
    // The style is made just to be asked for its palette and is destroyed on return; the palette
    // is returned by value, so it outlives the style.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// Holds a function rather than a finished palette, because kPalettes is set up before main() runs
// and a style can be made only once the application exists.
struct TPaletteCase
{
    const char* name;
    QPalette (*palette)();
};
const TPaletteCase kPalettes[] = {{"light", FusionPalette}, {"dark", DarkPalette}};

// The application's palette for the scope, as a desktop's theme would set it.
class TAppPalette
{
public:
    // The old palette is saved in the initialiser list, before the body replaces it. The
    // destructor puts it back, also when a failed ASSERT leaves the test early.
    explicit TAppPalette(const QPalette& palette) : before_(QApplication::palette())
    {
        SetAppPalette(palette);
    }
    ~TAppPalette() { SetAppPalette(before_); }

    // The widgets hear of the change in posted events, as from the desktop.
    static void SetAppPalette(const QPalette& palette)
    {
        QApplication::setPalette(palette);
        // Delivered here, so a caller may read a widget's palette as soon as this returns, without
        // running an event loop.
        QCoreApplication::sendPostedEvents();
    }
    // A copy would restore the old palette a second time, perhaps over one set in the meantime.
    TAppPalette(const TAppPalette&) = delete;
    TAppPalette& operator=(const TAppPalette&) = delete;

private:
    QPalette before_;
};

// The automatic flag is dropped, so an automatic entry would come out as its bare red, green and
// blue. LogColours() leaves such entries out before it calls this.
QColor ColourOf(const TRtfColour& c)
{
    return {c.red, c.green, c.blue};
}

// Every colour of the logs' table but its automatic entry.
QList<QColor> LogColours()
{
    QList<QColor> colours;
    for (const TRtfColour& c : HistoryColours())
        if (!c.automatic)
            colours.append(ColourOf(c));
    return colours;
}

// A stretch of text with one format. Keeping both colours lets a test tell a change made for the
// screen from a change that would reach the log.
struct TRun
{
    QString text;
    QColor shown; // invalid: the view's text colour
    QColor file;
};

QList<TRun> Runs(const QTextDocument& document)
{
    QList<TRun> runs;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // For a format without a brush, foreground() still returns a default one whose colour
            // is black. Asking for the property keeps such text apart from text that was really
            // made black.
            const bool own = f.hasProperty(QTextFormat::ForegroundBrush);
            runs.append(
                {it.fragment().text(), own ? f.foreground().color() : QColor(), FileColour(f)});
        }
    return runs;
}

// The distinct colours in order of their rgb value, so two documents compare equal whatever the
// order of their text. Runs without a file colour are left out.
QList<QColor> FileColours(const QList<TRun>& runs)
{
    QList<QColor> colours;
    for (const TRun& r : runs)
        if (r.file.isValid() && !colours.contains(r.file))
            colours.append(r.file);
    std::sort(colours.begin(), colours.end(),
              [](const QColor& a, const QColor& b) { return a.rgb() < b.rgb(); });
    return colours;
}

// Same order as FileColours(), but repeats are kept. The table of the logs therefore compares
// equal to a document's colours only while it holds no colour twice.
QList<QColor> Sorted(QList<QColor> colours)
{
    std::sort(colours.begin(), colours.end(),
              [](const QColor& a, const QColor& b) { return a.rgb() < b.rgb(); });
    return colours;
}

// Every run of a text view readable on the ground it is drawn on; the view's own text colour
// stands for runs without one.
void ExpectReadable(const QTextEdit& view)
{
    // Both colours come from the view's present palette, so the check fits whichever palette is
    // set when it is called. With an empty document it says something about the view's own text
    // colour alone.
    const QColor ground = view.palette().color(QPalette::Base);
    const QColor text = view.palette().color(QPalette::Text);
    EXPECT_GE(ContrastRatio(text, ground), kReadableContrast)
        << text.name().toStdString() << " on " << ground.name().toStdString();
    // EXPECT rather than ASSERT, so one pass reports all the unreadable runs and not just the
    // first.
    for (const TRun& r : Runs(*view.document())) {
        const QColor shown = r.shown.isValid() ? r.shown : text;
        EXPECT_GE(ContrastRatio(shown, ground), kReadableContrast)
            << r.text.toStdString() << ": " << shown.name().toStdString() << " on "
            << ground.name().toStdString();
    }
}

// A file that cannot be opened reads as empty bytes, so it looks the same as an empty file to the
// caller.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray ColourTable(const QByteArray& rtf)
{
    // The first closing brace ends the table, which holds no nested group. In
    // "{\rtf1{\colortbl;}x}" the table starts at 6 and its brace is at 17, so 17 + 1 - 6 = 12
    // bytes are taken. Without a table the result is empty.
    const qsizetype from = rtf.indexOf("{\\colortbl");
    return from < 0 ? QByteArray() : rtf.mid(from, rtf.indexOf('}', from) + 1 - from);
}

class ShownColours : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked before the folder is made, since an invalid temporary directory gives no path to
        // build on.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(History()));
    }
    QString History() const { return dir.filePath(QStringLiteral("history")); }

    // A conversation in every colour the window has: the header, both sides, a text shown cut
    // with its mark, and a notice.
    std::unique_ptr<TChatForm> Chat()
    {
        TChatHooks h;
        // Commands are dropped and the form is told it is offline, so pressing Send below needs no
        // gateway.
        h.insertCommand = [](const QByteArray&) {};
        h.offline = [] { return true; };
        h.iniPath = dir.filePath(QStringLiteral("Vorn.ini"));
        h.historyFolder = History();
        auto chat = std::make_unique<TChatForm>("john", "JohnChatForm", std::move(h));
        chat->AppendWhisper("john", "hello", TChatForm::Side::Received);
        chat->AppendWhisper("demo", "hi there", TChatForm::Side::Sent);
        // Ten bytes more than kShownTextBytes, so the text has to be cut.
        chat->AppendWhisper("john", QByteArray(kShownTextBytes + 10, 'x'),
                            TChatForm::Side::Received);
        chat->MsgEdit()->setText(QStringLiteral("later"));
        chat->SendButtonClick();
        return chat;
    }

    QTemporaryDir dir;
    MessageRecorder messages;
};

} // namespace

TEST(ContrastRatio, IsTheWcagRatioOfRelativeLuminances)
{
    // The ratios are rounded to two decimals, hence the tolerance of 0.01 below. Red on black, for
    // example: red's luminance is 0.2126, and (0.2126 + 0.05) / (0 + 0.05) is 5.25.
    const struct
    {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        {QColor(0x80, 0x80, 0x80), Qt::white, 3.95},
        {QColor(0x00, 0x00, 0xff), Qt::white, 8.59},
        {QColor(0xff, 0x00, 0x00), Qt::black, 5.25},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
        // The lighter colour goes on top of the fraction whichever argument it is, so swapping the
        // two must change nothing.
        EXPECT_DOUBLE_EQ(ContrastRatio(c.a, c.b), ContrastRatio(c.b, c.a));
    }
}

// Over hues, greys and grounds from white to black: a readable colour is kept, any other keeps
// its hue and saturation and moves in lightness, away from the ground, just far enough.
TEST(ShownColour, KeepsReadableColoursAndMendsTheOthersInLightnessAlone)
{
    // The middle greys are the hard grounds, where white and black contrast almost equally well:
    // on #767676 white gives about 4.54 and black about 4.62.
    const QList<QColor> grounds = {Qt::white,
                                   QColor(0xef, 0xef, 0xef),
                                   QColor(0x80, 0x80, 0x80),
                                   QColor(0x76, 0x76, 0x76),
                                   QColor(0x35, 0x35, 0x35),
                                   QColor(0x2a, 0x82, 0xda),
                                   Qt::black};
    QList<QColor> colours = LogColours();
    // fromRgb() ignores the alpha bits of its number, so these colours are opaque whatever the top
    // byte holds.
    for (TConsoleColour c : kConsoleColours)
        colours.append(QColor::fromRgb(QRgb(ConsoleRgb(c))));
    colours += {Qt::red, Qt::yellow, Qt::blue, Qt::white, QColor(0xee, 0xee, 0xff)};
    for (const QColor& ground : grounds) {
        for (const QColor& colour : colours) {
            SCOPED_TRACE(colour.name().toStdString() + " on " + ground.name().toStdString());
            const QColor shown = ShownColour(colour, ground);
            const double contrast = ContrastRatio(shown, ground);
            // Fatal, because the checks below assume a readable result.
            ASSERT_GE(contrast, kReadableContrast);
            if (ContrastRatio(colour, ground) >= kReadableContrast) {
                EXPECT_EQ(shown, colour);
                continue;
            }
            // An upper bound, so that a colour cannot simply be sent to the far end: black on
            // white would be readable too, but at a ratio of 21 it fails here.
            EXPECT_LT(contrast, kReadableContrast + 0.3) << "no further than needed";
            const bool lighter = RelativeLuminance(shown) > RelativeLuminance(colour);
            // The colour must move towards whichever of white and black contrasts better with the
            // ground, and towards white on a tie. On #808080 white reaches 3.95 and black 5.32, so
            // the shown colour has to be the darker one.
            EXPECT_EQ(lighter,
                      ContrastRatio(Qt::white, ground) >= ContrastRatio(Qt::black, ground));
            // Hue and saturation are lost only where no colour is left: in white or black.
            const bool extreme = shown.lightnessF() < 0.02 || shown.lightnessF() > 0.98;
            // Faint colours are skipped: a grey has no hue, which Qt reports as -1, and in a
            // nearly grey colour rounding the channels shifts the hue noticeably.
            if (colour.hslSaturationF() > 0.2 && !extreme) {
                EXPECT_NEAR(shown.hslHueF(), colour.hslHueF(), 0.02);
                EXPECT_NEAR(shown.hslSaturationF(), colour.hslSaturationF(), 0.1);
            }
        }
    }
}

TEST_F(ShownColours, EveryShownTextColourIsReadableOnItsGroundUnderLightAndDarkPalettes)
{
    for (const TPaletteCase& palette : kPalettes) {
        SCOPED_TRACE(palette.name);
        // Declared before the windows and so destroyed after them; they live their whole life
        // under one palette.
        const TAppPalette app(palette.palette());
        const QPalette desktop = QApplication::palette();

        // The console's colours on the log's ground, the buttons' colour.
        TCommandQueue queue;
        TConsoleForm console(&queue);
        const QPalette log = console.LogMemo()->palette();
        EXPECT_EQ(log.color(QPalette::Base), desktop.color(QPalette::Button));
        EXPECT_EQ(console.palette().color(QPalette::Window), desktop.color(QPalette::Button));
        QList<QColor> lines;
        for (TConsoleColour c : kConsoleColours) {
            const QColor shown = ConsoleLineColour(ConsoleRgb(c), log);
            EXPECT_GE(ContrastRatio(shown, log.color(QPalette::Base)), kReadableContrast) << int(c);
            // Mending for contrast could bring two different colours to the same value, and then
            // two kinds of line would look alike.
            EXPECT_FALSE(lines.contains(shown)) << "each kind of line stays apart: " << int(c);
            lines.append(shown);
        }

        // The table of the logs on the chat window's ground and on the browser's.
        const std::unique_ptr<TChatForm> chat = Chat();
        THistoryForm history;
        history.FormCreate(History());
        for (const QTextEdit* view : {chat->ChatMemo(), history.HistoryMemo()}) {
            const QPalette p = view->palette();
            for (const QColor& colour : LogColours()) {
                const QColor shown = ShownColour(colour, p);
                EXPECT_GE(ContrastRatio(shown, p.color(QPalette::Base)), kReadableContrast);
                if (ContrastRatio(colour, p.color(QPalette::Base)) >= kReadableContrast) {
                    EXPECT_EQ(shown, colour) << "a colour readable as it is stays as it is";
                }
            }
        }

        // What the windows show: every run of the conversation, and of its log in the browser.
        EXPECT_EQ(FileColours(Runs(*chat->ChatMemo()->document())), Sorted(LogColours()))
            << "the conversation has every colour of the table";
        ExpectReadable(*chat->ChatMemo());
        ASSERT_TRUE(chat->WriteOut());
        ASSERT_TRUE(history.ShowUserHistory("john"));
        // Reading goes on after ShowUserHistory() has returned; a document examined sooner might
        // hold just part of the log.
        ASSERT_TRUE(SpinUntil([&] { return !history.Reading(); })) << "the log's end never came";
        EXPECT_EQ(FileColours(Runs(*history.HistoryMemo()->document())), Sorted(LogColours()));
        ExpectReadable(*history.HistoryMemo());
        // Both rounds share the fixture's folder, so this round's log is removed before the next
        // conversation with the same user writes its own.
        QFile::remove(HistoryFilePath(History(), "john"));
    }
}

// What the console draws, not only what it would: the most contrasting pixel of each row, on
// one palette and then on the other in the same open view.
TEST_F(ShownColours, TheConsoleDrawsEachLineColourReadably)
{
    const TAppPalette app(FusionPalette());
    TConsoleLogModel log;
    TConsoleLogView view(&log);
    // The view is built on a log model but then given this plain one, which has a row for each
    // console colour. That way no real log lines of each kind have to be produced.
    QStandardItemModel rows;
    for (TConsoleColour c : kConsoleColours) {
        // Letters with upright strokes leave some pixels in the full text colour. Thin slanted
        // strokes may be nothing but blends with the ground, which would read as too little
        // contrast.
        auto* item = new QStandardItem(QStringLiteral("HHHH IIII MMMM"));
        item->setData(int(ConsoleRgb(c)), TConsoleLogModel::ColourRole);
        rows.appendRow(item);
    }
    view.setModel(&rows);
    view.resize(300, 200);
    view.show();
    // The rows need their final height before the picture can be cut into rows.
    ASSERT_TRUE(SpinUntil([&] { return !view.LayoutPending(); }));
    for (const TPaletteCase& palette : kPalettes) {
        SCOPED_TRACE(palette.name);
        // Set directly and not through a second guard: app already holds the palette to return to,
        // and the view has to live through the change.
        TAppPalette::SetAppPalette(palette.palette());
        const QImage image = view.viewport()->grab().toImage();
        const QColor ground = view.palette().color(QPalette::Base);
        EXPECT_EQ(ground, palette.palette().color(QPalette::Button));
        for (int row = 0; row < rows.rowCount(); ++row) {
            double best = 1.0;
            // The viewport's picture starts at its first row, without the frame. With a row height
            // of 16, row 2 covers y from 32 to 47.
            for (int y = row * view.RowHeight(); y < (row + 1) * view.RowHeight(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    best = std::max(best, ContrastRatio(image.pixelColor(x, y), ground));
            EXPECT_GE(best, kReadableContrast) << "row " << row;
        }
    }
}

TEST_F(ShownColours, APaletteChangeRecoloursTheOpenWindows)
{
    const TAppPalette app(FusionPalette());
    TCommandQueue queue;
    TConsoleForm console(&queue);
    const std::unique_ptr<TChatForm> chat = Chat();
    ASSERT_TRUE(chat->WriteOut());
    THistoryForm history;
    history.FormCreate(History());
    ASSERT_TRUE(history.ShowUserHistory("john"));
    ASSERT_TRUE(SpinUntil([&] { return !history.Reading(); })) << "the log's end never came";
    // Taken under the light palette as plain copies, which later changes to the documents leave
    // alone.
    const QList<TRun> lightChat = Runs(*chat->ChatMemo()->document());
    const QList<TRun> lightHistory = Runs(*history.HistoryMemo()->document());

    TAppPalette::SetAppPalette(DarkPalette());
    const QColor button = DarkPalette().color(QPalette::Button);
    EXPECT_EQ(console.palette().color(QPalette::Window), button);
    EXPECT_EQ(console.LogMemo()->palette().color(QPalette::Base), button);
    EXPECT_EQ(chat->ChatMemo()->palette().color(QPalette::Base), button);
    // The browser draws on the palette's Base, while the console log and the chat use the buttons'
    // colour. One stored colour may therefore be shown differently in the two text windows.
    EXPECT_EQ(history.HistoryMemo()->palette().color(QPalette::Base),
              DarkPalette().color(QPalette::Base));
    ExpectReadable(*chat->ChatMemo());
    ExpectReadable(*history.HistoryMemo());
    EXPECT_EQ(FileColours(Runs(*chat->ChatMemo()->document())), FileColours(lightChat))
        << "the log's colours are kept beside the shown ones";

    // Going back must give exactly the first colours. That works only if recolouring starts from
    // the stored colours; starting from those last shown would carry the dark palette's mending
    // over.
    TAppPalette::SetAppPalette(FusionPalette());
    // Unlike FileColours() this keeps order, repeats and the invalid colours of runs without one,
    // so a single changed run makes the lists differ.
    const auto shown = [](const QList<TRun>& runs) {
        QList<QColor> colours;
        for (const TRun& r : runs)
            colours.append(r.shown);
        return colours;
    };
    EXPECT_EQ(shown(Runs(*chat->ChatMemo()->document())), shown(lightChat));
    EXPECT_EQ(shown(Runs(*history.HistoryMemo()->document())), shown(lightHistory));
}

// Under a dark palette every colour is shown otherwise; the log the window writes, the file the
// browser saves and the copy it prints keep the table's colours.
TEST_F(ShownColours, LogsSavedFilesAndPrintoutsKeepTheStoredColours)
{
    const TAppPalette app(DarkPalette());
    const QByteArray table = ColourTable(WriteRtf(HistoryDocument()));
    // Two missing tables would compare equal, so the reference must be shown to exist first.
    ASSERT_FALSE(table.isEmpty());

    const std::unique_ptr<TChatForm> chat = Chat();
    ASSERT_TRUE(chat->WriteOut());
    const QByteArray written = ReadFile(HistoryFilePath(History(), "john"));
    EXPECT_EQ(ColourTable(written), table);

    // Another writer's log, with a colour of its own beyond the table and automatic text.
    TRtfDocument foreign = HistoryDocument();
    foreign.colours.append(TRtfColour{255, 255, 0, false});
    TRtfParagraph paragraph;
    // Runs name a colour by its index in the table. Index 5 is the yellow just appended as long as
    // HistoryDocument() brings five entries, 0 to 4; a colour added to the table moves it.
    paragraph.runs = {TRtfRun{QStringLiteral("yellow "), 5, false, 0},
                      TRtfRun{QStringLiteral("automatic"), 0, false, 0}};
    foreign.paragraphs = {paragraph};
    {
        // The enclosing block closes the file, and so flushes it, before the browser opens it.
        QFile f(HistoryFilePath(History(), "amy"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(WriteRtf(foreign));
    }

    THistoryForm history;
    history.FormCreate(History());
    for (const QByteArray& user : {QByteArray("john"), QByteArray("amy")}) {
        SCOPED_TRACE(user.toStdString());
        const QByteArray log = ReadFile(HistoryFilePath(History(), user));
        ASSERT_TRUE(history.ShowUserHistory(user));
        ASSERT_TRUE(SpinUntil([&] { return !history.Reading(); })) << "the log's end never came";
        const QString saved = dir.filePath(QStringLiteral("saved.rtf"));
        // Answers the save dialog for this round with a fixed path. The lambda holds saved by
        // reference, so saved is declared before the guard. Both users' rounds write to the same
        // path, and the file is read back within its round.
        const THandlerGuard<SaveDialogHandler> dialog(SetSaveDialogHandler,
                                                      [&](const TSaveDialogRequest&) {
                                                          return TSaveDialogAnswer{true, saved, 2};
                                                      });
        history.SaveButtonClick();
        const QByteArray bytes = ReadFile(saved);
        EXPECT_EQ(ColourTable(bytes), ColourTable(log));
        const TRtfDocument original = ParseRtf(log);
        const TRtfDocument copy = ParseRtf(bytes);
        // Runs carry indices, so the equal run colours checked below mean equal colours only
        // because the two tables are equal.
        EXPECT_EQ(copy.colours, original.colours);
        ASSERT_EQ(copy.paragraphs.size(), original.paragraphs.size());
        for (qsizetype i = 0; i < copy.paragraphs.size(); ++i) {
            ASSERT_EQ(copy.paragraphs[i].runs.size(), original.paragraphs[i].runs.size());
            for (qsizetype r = 0; r < copy.paragraphs[i].runs.size(); ++r)
                EXPECT_EQ(copy.paragraphs[i].runs[r].colour, original.paragraphs[i].runs[r].colour)
                    << copy.paragraphs[i].runs[r].text.toStdString();
        }

        const std::unique_ptr<QTextDocument> paper = history.PaperCopy();
        ASSERT_NE(paper, nullptr);
        const QList<TRun> printed = Runs(*paper);
        ASSERT_FALSE(printed.isEmpty());
        for (const TRun& r : printed)
            EXPECT_EQ(r.shown, r.file) << r.text.toStdString();
        EXPECT_EQ(paper->toPlainText(), history.HistoryMemo()->toPlainText());
    }
}
