/*
 * Drives a settings dialog through its controls and compares what the controls show with the
 * process-wide settings record, the ini file on disk, the desktop start-up entry and the log of
 * hook calls. A typical test writes an ini file into a temporary folder, makes the dialog, whose
 * constructor already loads that file and calls hooks, works the controls, and ends with OK or
 * Cancel. Changes go into the record at once but reach the disk only with OK; Cancel loads the
 * file again and so undoes them. Without an ini file the constructor shows a welcome and runs the
 * dialog modally, so the code that will close it has to be armed beforehand. The hook log is
 * shared between test and dialog, and its settings must be in place before the step that reads
 * them.
 */
#include "config/ScramblePassword.h"
#include "config/Settings.h"
#include "config/WireText.h"
#include "config/ui/SettingsUnit.h"
#include "formats/CodePage.h"
#include "formats/DesktopEntry.h"
#include "platform/IniFile.h"
#include "platform/ui/DarkPalette.h"
#include "platform/ui/OfficeXPStyle.h"
#include "platform/ui/TBXSwitcher.h"
#include "support/Recorders.h"
#include "support/SettingsPrinter.h"
#include "support/StateGuards.h"
#include "support/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sys/stat.h>

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace vorn;
using namespace vorn::test;

namespace {

// The hooks of one dialog, recording every call in order.
struct HookLog
{
    // Holds the hook's name, followed by a space and the argument for setTheme and disconnect. The
    // two hooks that only answer a question leave nothing here, so whole lists can be compared.
    QStringList calls;
    // The answer of waitingForFirstStart. Starting the worker clears it, so a second load must not
    // start one again.
    bool waiting = false;
    int asked = 0; // how often waitingForFirstStart was asked
    // The answer of loginOffline, read when the hook is called. A test may therefore change it
    // after the dialog was made, as long as that happens before OK.
    bool offline = true;
    // Must be set before any hook runs: disconnect reads this file, and applyToolbarLayout
    // compares its argument with this path.
    QString iniPath;
    // Optional: when set, it runs after the setTheme call was logged and lets a test carry out a
    // real theme switch. Left empty, the switch is only logged.
    std::function<void(const QString&)> onTheme;

    // The lambdas hold this object's address, not a copy, so the log must outlive a dialog that
    // was given the hooks. Assigning a fresh HookLog to the same object is fine, because the
    // address stays the same.
    TSettingsHooks Hooks()
    {
        TSettingsHooks h;
        // Counted apart from calls, so that tests can check how often the question was asked
        // without disturbing the expected order of actions.
        h.waitingForFirstStart = [this] {
            ++asked;
            return waiting;
        };
        h.startConnectionWorker = [this] {
            calls << QStringLiteral("startConnectionWorker");
            waiting = false;
        };
        h.loginOffline = [this] { return offline; };
        // What the connection would pick up: the gateway stored at that moment.
        h.disconnect = [this] {
            calls << QStringLiteral("disconnect ") +
                         QString::fromLatin1(
                             TIniFile(iniPath).ReadString("Settings", "Gateway", "<none>"));
        };
        h.connect = [this] { calls << QStringLiteral("connect"); };
        h.applyToolbarLayout = [this](const QString& path) {
            // A path other than the test's own gives a different entry, so a wrong argument fails
            // the same list comparison as a wrong order.
            calls << (path == iniPath ? QStringLiteral("applyToolbarLayout")
                                      : QStringLiteral("applyToolbarLayout elsewhere"));
        };
        h.setTheme = [this](const QString& theme) {
            calls << QStringLiteral("setTheme ") + theme;
            if (onTheme)
                onTheme(theme);
        };
        return h;
    }
};

// The members live for one test, while the dialogs are locals of the test bodies. A dialog is
// therefore gone before the log and the folders it works with.
class SettingsForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The record belongs to the process, not to the fixture: without this reset a test would
        // start with what the previous one left in force.
        CurrentSettings().Assign(TSettings{});
        log.iniPath = Ini();
    }
    void TearDown() override
    {
        // A dialog a failed test left in its modal loop must not hold up the next test.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    }

    // Names a file that does not exist until a test writes it. Making a dialog before that is the
    // first-run case, which blocks in a modal loop.
    QString Ini() const { return dir.filePath(QStringLiteral("Vorn.ini")); }
    void WriteRaw(const QByteArray& bytes) const
    {
        QFile f(Ini());
        // A failure here leaves only this function, not the test that called it. The file is
        // flushed and closed when f goes out of scope, before a dialog reads it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that exists but holds no settings: no first run.
    void WriteEmptyIni() const { WriteRaw("[Users]\r\nCount=0\r\n"); }
    // Goes through WriteSettings, so the file has the form the program itself gives it. Tests that
    // need damaged or missing keys use WriteRaw.
    void Store(const TSettings& s) const
    {
        TIniFile ini(Ini());
        WriteSettings(ini, s);
    }
    // The constructor loads the file and calls hooks before it returns, so log.waiting and
    // log.onTheme must be set earlier. If there is no file, this call returns only after the modal
    // dialog was closed.
    std::unique_ptr<TSettingsForm> Create()
    {
        return std::make_unique<TSettingsForm>(Ini(), log.Hooks());
    }

    // Finds a child by object name and type at any depth; the right name with another type counts
    // as a miss too. A miss is reported with EXPECT and returns null, because ASSERT cannot be
    // used in a function that returns a value. Callers that want to stop there add their own
    // ASSERT_NE.
    template <class T> static T* Child(const QWidget& form, const char* name)
    {
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QCheckBox* Check(const QWidget& f, const char* name)
    {
        return Child<QCheckBox>(f, name);
    }
    static QLineEdit* Edit(const QWidget& f, const char* name) { return Child<QLineEdit>(f, name); }
    static QComboBox* Gateway(const QWidget& f) { return Child<QComboBox>(f, "GatewayEdit"); }
    static QComboBox* Server(const QWidget& f) { return Child<QComboBox>(f, "ServerBox"); }
    static QComboBox* Encoding(const QWidget& f) { return Child<QComboBox>(f, "EncodingBox"); }
    static QPushButton* Button(const QWidget& f, const char* name)
    {
        return Child<QPushButton>(f, name);
    }

    // What the controls show, as a settings record.
    static TSettings Shown(const QWidget& f)
    {
        // Starts from the defaults, so a field that is not read from a control below keeps its
        // default and must be at its default in the expected record too.
        TSettings s;
        s.Minimize = Check(f, "MinimizeCheck")->isChecked();
        s.OfficeXP = Check(f, "OfficeXPCheck")->isChecked();
        s.Sounds = Check(f, "SoundsCheck")->isChecked();
        s.Notifications = Check(f, "NotificationsCheck")->isChecked();
        // The control holds display text while the record holds bytes, so the texts are turned
        // back before they can be compared.
        s.Gateway = FromDisplay(Gateway(f)->currentText());
        s.Force = Check(f, "ForceCheck")->isChecked();
        s.Anonymous = Check(f, "AnonymousCheck")->isChecked();
        s.User = FromDisplay(Edit(f, "UserEdit")->text());
        s.Password = FromDisplay(Edit(f, "PasswordEdit")->text());
        // Index 1 is the PvPGN item. Any other index, including -1 for no selection, counts as
        // classic.
        s.Dialect = Server(f)->currentIndex() == 1 ? TDialect::Pvpgn : TDialect::Classic;
        // The cast holds only while the enumerators have the order of the box's items: Cp1252,
        // Cp1250, Cp1251 and Utf8 as 0 to 3. Reordering one without the other breaks the
        // comparison.
        s.Encoding = static_cast<TTextEncoding>(Encoding(f)->currentIndex());
        return s;
    }
    // Checks the two account boxes together: enabled ones have the ground of an input field,
    // disabled ones that of the dialog's button colour.
    static void ExpectAccountBoxes(const QWidget& f, bool enabled)
    {
        // Taken from the dialog's palette at the time of the call, so the expectation follows a
        // theme or palette switch made in between.
        const QColor ground = f.palette().color(enabled ? QPalette::Base : QPalette::Button);
        for (const char* name : {"UserEdit", "PasswordEdit"}) {
            EXPECT_EQ(Edit(f, name)->isEnabled(), enabled) << name;
            EXPECT_EQ(Edit(f, name)->palette().color(QPalette::Base), ground) << name;
        }
    }

    // Call it before the step that opens the dialog, since that step returns only when the dialog
    // has closed; act must therefore close it. The full name is needed inside, because this member
    // hides the free function of the same name.
    static void WhenModal(std::function<void(TSettingsForm&)> act)
    {
        vorn::test::WhenModal(std::move(act));
    }
    // A missing or unreadable file gives an empty array, so a comparison of two results does not
    // tell a missing file from an empty one.
    QByteArray Raw() const
    {
        QFile f(Ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The session's start-up entry, which no test may touch where the person's session has it.
    QString Entry() const { return configHome.filePath(QStringLiteral("autostart/vorn.desktop")); }
    // Empty when there is no entry. Tests that care about its presence ask for the file itself.
    QByteArray EntryText() const
    {
        QFile f(Entry());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // Stands in for the person's configuration folder. It starts empty, so no test finds a
    // start-up entry it did not make itself.
    QTemporaryDir configHome;
    // Initialised from configHome.path(), so it must stay declared after configHome. It takes
    // effect before the test body makes a dialog that looks for the entry.
    TEnvironmentGuard xdgConfigHome{"XDG_CONFIG_HOME", QFile::encodeName(configHome.path())};
    HookLog log;
    // Collects the message boxes in the order they were asked for. Tests check the size with
    // ASSERT before they look at element 0.
    MessageRecorder messages;
};

} // namespace

TEST_F(SettingsForm, DesignOfTheDialog)
{
    WriteEmptyIni();
    auto form = Create();
    const TSettingsForm& f = *form;
    EXPECT_EQ(f.windowTitle(), "Settings");
    EXPECT_EQ(f.size(), QSize(314, 472));
    // Equal limits leave the person no size to drag to.
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "a fixed dialog border";
    EXPECT_EQ(f.font().family(), "Tahoma");
    EXPECT_EQ(f.font().pixelSize(), 13);
    EXPECT_FALSE(f.isVisible()) << "created hidden";
    form->show();
    // The centre of a rectangle with an even side falls between two pixels and is rounded, so one
    // pixel of difference in each direction is allowed.
    const QPoint offCentre =
        f.geometry().center() - QApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << "centred on the desktop";
    form->hide();

    // Positions and sizes in dialog coordinates. A null caption marks a control whose text is not
    // checked here.
    const struct
    {
        const char* name;
        QRect at;
        const char* caption;
    } controls[] = {
        {"GeneralLabel", {16, 16, 289, 17}, "General"},
        {"MinimizeCheck", {32, 40, 113, 20}, "Start minimized"},
        {"OfficeXPCheck", {32, 64, 161, 20}, "Use Office XP alike look"},
        {"SoundsCheck", {32, 88, 100, 20}, "Play sounds"},
        {"NotificationsCheck", {144, 88, 161, 20}, "Desktop notifications"},
        {"AutostartCheck", {32, 112, 185, 20}, "Start with the desktop session"},
        {"NetworkLabel", {16, 144, 289, 17}, "Network"},
        {"GatewayEdit", {104, 176, 201, 24}, nullptr},
        {"ServerBox", {104, 208, 201, 24}, nullptr},
        {"EncodingBox", {128, 240, 177, 24}, nullptr},
        {"ForceCheck", {32, 272, 249, 20}, "Force reconnect (may raise CPU usage)"},
        {"Panel2", {16, 304, 289, 1}, nullptr},
        {"AnonymousCheck", {32, 312, 137, 20}, "Anonymous access"},
        {"UserEdit", {104, 336, 201, 24}, nullptr},
        {"PasswordEdit", {104, 368, 201, 24}, nullptr},
        {"War3AccountsLabel", {32, 400, 251, 16}, "Warcraft III accounts are not supported yet."},
        {"Panel1", {16, 432, 289, 1}, nullptr},
        {"CancelButton", {152, 440, 75, 25}, "Cancel"},
        {"OKButton", {232, 440, 75, 25}, "OK"},
    };
    for (const auto& c : controls) {
        // Looked up as a plain QWidget because the table mixes several types; the casts below sort
        // them out.
        const QWidget* w = Child<QWidget>(f, c.name);
        ASSERT_NE(w, nullptr);
        if (qobject_cast<const QCheckBox*>(w) != nullptr ||
            qstrcmp(c.name, "War3AccountsLabel") == 0) {
            // Texts keep the designed width unless the font at hand needs more: then just
            // enough, up to the right margin.
            EXPECT_EQ(w->pos(), c.at.topLeft()) << c.name;
            EXPECT_EQ(w->height(), c.at.height()) << c.name;
            // QRect::right() is x + width - 1, so a control that fills the space up to x = 305
            // ends at 304.
            EXPECT_LE(w->geometry().right(), 304) << c.name;
            // The width is the size hint, held between the designed width and the room left. For
            // MinimizeCheck at x = 32 with width 113, a hint of 100 gives 113, a hint of 150 gives
            // 150, and a hint of 300 gives 305 - 32 = 273.
            EXPECT_EQ(w->width(), qBound(c.at.width(), w->sizeHint().width(), 305 - c.at.x()))
                << c.name;
        } else {
            EXPECT_EQ(w->geometry(), c.at) << c.name;
        }
        if (c.caption == nullptr)
            continue;
        // Labels and buttons share no text() in a common base, so both casts are tried. A control
        // that is neither leaves the text empty and fails against its caption.
        QString text;
        if (const auto* l = qobject_cast<const QLabel*>(w))
            text = l->text();
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            text = b->text();
        EXPECT_EQ(text, QString::fromLatin1(c.caption)) << c.name;
    }
    // For these labels only position and text are checked. Their width depends on the font, and
    // the encoding label's is limited further below.
    const struct
    {
        const char* name;
        QPoint at;
        const char* caption;
    } labels[] = {
        {"GatewayLabel", {32, 180}, "Gateway:"},        {"ServerLabel", {32, 212}, "Server:"},
        {"EncodingLabel", {32, 244}, "Text encoding:"}, {"UserLabel", {32, 340}, "User:"},
        {"PasswordLabel", {32, 372}, "Password:"},
    };
    for (const auto& l : labels) {
        const QLabel* w = Child<QLabel>(f, l.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pos(), l.at) << l.name;
        EXPECT_EQ(w->text(), QString::fromLatin1(l.caption)) << l.name;
    }
    EXPECT_LT(Child<QLabel>(f, "EncodingLabel")->geometry().right(), Encoding(f)->x())
        << "the longest label stays clear of its box";
    EXPECT_LE(Encoding(f)->sizeHint().width(), Encoding(f)->width())
        << "the longest encoding's name shows whole";
    for (const char* heading : {"GeneralLabel", "NetworkLabel"}) {
        EXPECT_TRUE(Child<QLabel>(f, heading)->font().bold()) << heading;
        EXPECT_TRUE(Child<QLabel>(f, heading)->font().underline()) << heading;
    }
    for (const char* panel : {"Panel1", "Panel2"}) {
        // Looks at the painted pixels instead of the palette. Checking the first and the last one
        // shows that the line reaches both ends.
        const QImage line = Child<QWidget>(f, panel)->grab().toImage();
        const QRgb shadow = f.palette().color(QPalette::Dark).rgb();
        EXPECT_EQ(line.pixel(0, 0), shadow) << panel;
        EXPECT_EQ(line.pixel(line.width() - 1, 0), shadow) << panel;
    }

    QComboBox* gateway = Gateway(f);
    EXPECT_TRUE(gateway->isEditable());
    // Has to stop the test on a mismatch, because the loop uses the box's count to index
    // kGatewayHosts.
    ASSERT_EQ(gateway->count(), kGatewayHosts.size());
    for (int i = 0; i < gateway->count(); ++i)
        EXPECT_EQ(FromDisplay(gateway->itemText(i)), kGatewayHosts[i]);
    EXPECT_EQ(Edit(f, "PasswordEdit")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Button(f, "OKButton")->isDefault()) << "Enter is OK";
    EXPECT_FALSE(Button(f, "CancelButton")->isDefault());
    // With autoDefault on, Qt would make the focused button the default one, and the default would
    // wander away from OK.
    for (const char* name : {"OKButton", "CancelButton"})
        EXPECT_FALSE(Button(f, name)->autoDefault()) << name;
}

TEST_F(SettingsForm, LoadFillsTheControlsAndTheRecord)
{
    TSettings stored;
    stored.Minimize = true;
    stored.OfficeXP = true;
    stored.Sounds = false;
    stored.Gateway = "uswest.battle.net";
    stored.Force = true;
    stored.Anonymous = false;
    stored.User = "alice";
    stored.Password = "s3cr\xe9t"; // a byte of the code page above 127 too
    stored.Encoding = TTextEncoding::Cp1251;

    // Only the gateway differs from the defaults, so this case shows that a host outside the list
    // is kept as text.
    TSettings typedHost;
    typedHost.Gateway = "10.0.0.7";
    TSettings named;
    named.Anonymous = false;
    named.User = "bob";

    const struct
    {
        const char* name;
        // Runs inside the loop, not when the table is built; each case thus writes its file after
        // the old one was removed.
        std::function<void()> write;
        TSettings expected;
        // A load calls setTheme only when OfficeXP is stored. The default theme causes no call.
        QStringList themeCalls;
    } cases[] = {
        {"no [Settings] section: the defaults", [&] { WriteEmptyIni(); }, TSettings{}, {}},
        {"every key stored", [&] { Store(stored); }, stored, {"setTheme OfficeXP"}},
        {"a host typed, not from the list", [&] { Store(typedHost); }, typedHost, {}},
        {"Anonymous 0 with an account", [&] { Store(named); }, named, {}},
        {"values that are not numbers give the defaults",
         [&] { WriteRaw("[Settings]\r\nMinimize=yes\r\nSounds=off\r\nAnonymous=\r\n"); },
         TSettings{},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case could find keys that the previous one left in the file.
        QFile::remove(Ini());
        c.write();
        log.calls.clear();
        // Resets the record, so that a match below comes from this case's load and not from the
        // one before.
        CurrentSettings().Assign(TSettings{});
        auto form = Create();
        EXPECT_EQ(Shown(*form), c.expected);
        EXPECT_EQ(CurrentSettings().Snapshot(), c.expected);
        // The design has the account boxes enabled and "Anonymous access" cleared: a stored 0
        // changes nothing and fires nothing, a stored 1 (the default) disables them.
        ExpectAccountBoxes(*form, !c.expected.Anonymous);
        // Only the theme calls are of interest here; the order of the load's other hooks has a
        // test of its own.
        QStringList themes = log.calls.filter(QStringLiteral("setTheme"));
        EXPECT_EQ(themes, c.themeCalls);
        // Values that cannot be read fall back to the defaults without a message box.
        EXPECT_TRUE(messages.messages.isEmpty());
    }
}

TEST_F(SettingsForm, LoadStartsAWaitingWorkerOnceAndAppliesTheLayoutLast)
{
    TSettings s;
    s.OfficeXP = true;
    Store(s);
    // Set before Create, because the constructor's load is what asks for it.
    log.waiting = true;
    auto form = Create();
    EXPECT_EQ(log.calls,
              (QStringList{"setTheme OfficeXP", "startConnectionWorker", "applyToolbarLayout"}));
    EXPECT_EQ(log.asked, 1);
    log.calls.clear();
    form->show();
    form->CancelButtonClick();
    // Cancel loads the file again, and that load asks a second time. The first start cleared
    // waiting, so no worker is started, and the theme is already the stored one, so no setTheme
    // call comes either.
    EXPECT_EQ(log.asked, 2);
    EXPECT_EQ(log.calls, QStringList{"applyToolbarLayout"})
        << "every later load finds the worker started";
}

TEST_F(SettingsForm, TickingAnonymousGreysTheAccountBoxesAtOnceAndOKStoresTheirTexts)
{
    TSettings s;
    s.Anonymous = false;
    s.User = "carol";
    s.Password = "pw";
    Store(s);
    auto form = Create();
    form->show();
    ExpectAccountBoxes(*form, true);

    QTest::mouseClick(Check(*form, "AnonymousCheck"), Qt::LeftButton);
    ExpectAccountBoxes(*form, false);
    EXPECT_EQ(Edit(*form, "UserEdit")->text(), "carol");
    EXPECT_EQ(Edit(*form, "PasswordEdit")->text(), "pw");
    EXPECT_TRUE(CurrentSettings().Snapshot().Anonymous) << "in force before OK";

    // The desktop switches its theme while the dialog is open.
    const QPalette before = QApplication::palette();
    // Replaces the palette of the whole application, which reaches the open dialog. The boxes must
    // then take their ground from the new colours, which ExpectAccountBoxes reads afresh.
    QApplication::setPalette(DarkPalette());
    // Delivers the events the palette change may have queued, so that the check sees the dialog
    // after it has reacted.
    QCoreApplication::sendPostedEvents();
    ExpectAccountBoxes(*form, false);
    // The palette is shared by the process, so it is put back here. The change back is checked as
    // a second switch.
    QApplication::setPalette(before);
    QCoreApplication::sendPostedEvents();
    ExpectAccountBoxes(*form, false);

    form->OKButtonClick();
    EXPECT_FALSE(form->isVisible());
    const TSettings read = ReadSettings(TIniFile(Ini()));
    EXPECT_TRUE(read.Anonymous);
    EXPECT_EQ(read.User, "carol");
    EXPECT_EQ(read.Password, "pw");
    // OK loads the file again after storing, and the reloaded tick must leave the boxes disabled.
    ExpectAccountBoxes(*form, false);

    // The dialog is hidden but still alive: after the store and the reload, the tick must still
    // control the account boxes.
    QTest::mouseClick(Check(*form, "AnonymousCheck"), Qt::LeftButton);
    ExpectAccountBoxes(*form, true);
}

TEST_F(SettingsForm, APvPGNServerClearsAndDisablesAnonymousAccessAndOKStoresTheDialect)
{
    TSettings s; // Anonymous=1, the classic gateway
    Store(s);
    auto form = Create();
    form->show();
    QComboBox* server = Server(*form);
    ASSERT_EQ(server->count(), 2);
    EXPECT_EQ(server->itemText(0), "Classic gateway");
    EXPECT_EQ(server->itemText(1), "PvPGN server");
    EXPECT_EQ(server->currentIndex(), 0);
    EXPECT_TRUE(Check(*form, "AnonymousCheck")->isEnabled());

    // Choosing PvPGN clears the tick as well as disabling the box, and clearing it is what enables
    // the account boxes. Both effects must be in the record before OK.
    server->setCurrentIndex(1);
    EXPECT_FALSE(Check(*form, "AnonymousCheck")->isChecked());
    EXPECT_FALSE(Check(*form, "AnonymousCheck")->isEnabled());
    ExpectAccountBoxes(*form, true);
    const TSettings inForce = CurrentSettings().Snapshot();
    EXPECT_EQ(inForce.Dialect, TDialect::Pvpgn) << "in force before OK, as every box";
    EXPECT_FALSE(inForce.Anonymous);

    form->OKButtonClick();
    // Reads the raw key, because the spelling in the file matters here. The next check goes
    // through ReadSettings, as a later start would.
    EXPECT_EQ(TIniFile(Ini()).ReadString("Settings", "Dialect", ""), "pvpgn");
    EXPECT_FALSE(ReadSettings(TIniFile(Ini())).Anonymous);

    // Back to the classic gateway: the box can be ticked again, and stays as it was.
    server->setCurrentIndex(0);
    EXPECT_TRUE(Check(*form, "AnonymousCheck")->isEnabled());
    EXPECT_FALSE(Check(*form, "AnonymousCheck")->isChecked());
}

TEST_F(SettingsForm, AStoredPvPGNDialectWithAnonymousShowsTheBoxCleared)
{
    // The two keys contradict each other, and the dialect wins: Anonymous=1 is shown as cleared,
    // with its box disabled.
    WriteRaw("[Settings]\r\nAnonymous=1\r\nDialect=PvPGN\r\n");
    auto form = Create();
    EXPECT_EQ(Server(*form)->currentIndex(), 1) << "the key's letter case does not matter";
    EXPECT_FALSE(Check(*form, "AnonymousCheck")->isChecked());
    EXPECT_FALSE(Check(*form, "AnonymousCheck")->isEnabled());
    // Only the whole word, in any letter case, selects PvPGN. An empty value, an unknown one and
    // "pvpgn2" give classic, so a prefix is not enough.
    for (const char* other : {"classic", "", "bnetd", "pvpgn2"}) {
        WriteRaw(QByteArray("[Settings]\r\nDialect=") + other + "\r\n");
        EXPECT_EQ(ReadSettings(TIniFile(Ini())).Dialect, TDialect::Classic) << other;
    }
}

TEST_F(SettingsForm, TheTextEncodingIsInForceAtOnceAndOKStoresIt)
{
    TSettings s;
    s.Anonymous = false;
    s.User = "\xc5\x81ukasz"; // stored bytes: shown and kept as they are, whatever the encoding
    Store(s);
    auto form = Create();
    form->show();
    QComboBox* box = Encoding(*form);
    EXPECT_EQ(box->currentIndex(), 0) << "Windows-1252 unless stored otherwise";
    const QStringList items = {"Western (1252)", "Central European (1250)", "Cyrillic (1251)",
                               "Unicode (UTF-8)"};
    // Must stop on a mismatch, because items is indexed by the box's count.
    ASSERT_EQ(box->count(), items.size());
    for (int i = 0; i < box->count(); ++i)
        EXPECT_EQ(box->itemText(i), items[i]);

    const struct
    {
        // The order matters: the box starts at 0, so beginning with 3 makes each step a real
        // change. Ending with 0 leaves cp1252 stored, which the Cancel check after the loop relies
        // on.
        int index;
        TTextEncoding encoding;
        const char* stored;
    } cases[] = {
        {3, TTextEncoding::Utf8, "utf-8"},
        {1, TTextEncoding::Cp1250, "cp1250"},
        {2, TTextEncoding::Cp1251, "cp1251"},
        {0, TTextEncoding::Cp1252, "cp1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Read again in each pass, since the OK of the previous pass changed the file.
        const QByteArray before = Raw();
        box->setCurrentIndex(c.index);
        EXPECT_EQ(CurrentSettings().Snapshot().Encoding, c.encoding) << "in force before OK";
        // The record offers the encoding by itself as well as inside a snapshot; both must change
        // together.
        EXPECT_EQ(CurrentSettings().Encoding(), c.encoding);
        EXPECT_EQ(Raw(), before) << "nothing stored before OK";
        form->OKButtonClick();
        EXPECT_EQ(TIniFile(Ini()).ReadString("Settings", "Encoding", ""), c.stored);
        const TSettings back = ReadSettings(TIniFile(Ini()));
        EXPECT_EQ(back.Encoding, c.encoding);
        // The name's bytes C5 81 are one letter in UTF-8 and two characters in the other
        // encodings. They must come back unchanged whichever encoding was stored with them.
        EXPECT_EQ(back.User, s.User) << "Vorn.ini's own values are never encoded anew";
        // OK hid the dialog and loaded the file again, so the index checked next comes from the
        // stored value.
        form->show();
        EXPECT_EQ(box->currentIndex(), c.index) << "shown again after the load";
    }

    // Cancel brings the stored encoding back, into the box and into force.
    box->setCurrentIndex(3);
    // The last OK stored cp1252, so the load on Cancel takes the box from 3 back to 0.
    form->CancelButtonClick();
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(CurrentSettings().Encoding(), TTextEncoding::Cp1252);
}

// A list of the program's shows bytes as it paints them: a new encoding repaints every list at
// once, so that no name stays shown in the old one until something else moves it.
TEST_F(SettingsForm, ANewEncodingRepaintsTheListsAtOnce)
{
    // A one-row model that converts its bytes whenever the view asks for the text. It never
    // announces changed data, so the text can only become new if something else makes the list
    // repaint.
    class TNames : public QAbstractListModel
    {
    public:
        int rowCount(const QModelIndex& = {}) const override { return 1; }
        QVariant data(const QModelIndex& index, int role) const override
        {
            if (!index.isValid() || role != Qt::DisplayRole)
                return {};
            // The bytes C6 F3 EA read as U+00C6 U+00F3 U+00EA in code page 1252 and as U+0416
            // U+0443 U+043A in 1251. The stored text thus shows which encoding was in force at the
            // last request.
            shown = WireToDisplay("\xc6\xf3\xea");
            return shown;
        }
        // Mutable because data() is const in the base class, yet has to note what it returned.
        mutable QString shown;
    };
    WriteEmptyIni();
    auto form = Create();
    // Declared before the list, so the view is destroyed first and never points to a model that is
    // gone.
    TNames names;
    QListView list;
    list.setModel(&names);
    list.show();
    // A window that is not exposed is not painted, and the model would never be asked for its
    // text.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !names.shown.isEmpty(); }));
    EXPECT_EQ(names.shown, QStringLiteral("\u00c6\u00f3\u00ea"));
    Encoding(*form)->setCurrentIndex(2);
    // Painting goes through the event loop, so the test has to wait for it. The list gets no other
    // input in the meantime.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return names.shown == QStringLiteral("\u0416\u0443\u043a");
    })) << names.shown.toStdString();
}

TEST_F(SettingsForm, TheThemeSwitchesAtOnceAndCancelSwitchesBack)
{
    WriteEmptyIni();
    // Declared before the dialog, so it is still there for theme calls made while the dialog
    // lives. The hook below refers to it.
    TBXSwitcher switcher;
    log.onTheme = [&switcher](const QString& theme) { EXPECT_TRUE(switcher.SetTheme(theme)); };
    auto form = Create();
    EXPECT_TRUE(log.calls.filter(QStringLiteral("setTheme")).isEmpty());
    form->show();

    Check(*form, "OfficeXPCheck")->click();
    EXPECT_EQ(switcher.Theme(), "OfficeXP");
    // The check on the application's style shows that the switch really happened and was not just
    // recorded under its name.
    EXPECT_NE(qobject_cast<TOfficeXPStyle*>(QApplication::style()), nullptr);
    EXPECT_TRUE(CurrentSettings().Snapshot().OfficeXP);

    // The load on Cancel finds the default theme stored, clears the box and so switches back
    // through the same hook.
    form->CancelButtonClick();
    EXPECT_FALSE(Check(*form, "OfficeXPCheck")->isChecked());
    EXPECT_EQ(switcher.Theme(), "Default");
    EXPECT_EQ(qobject_cast<TOfficeXPStyle*>(QApplication::style()), nullptr);
    EXPECT_EQ(log.calls.filter(QStringLiteral("setTheme")),
              (QStringList{"setTheme OfficeXP", "setTheme Default"}));
}

// The account boxes' ground was set while the anonymous box was ticked and again when it was
// cleared; a theme switch then gave the password box the first one back.
TEST_F(SettingsForm, TheAccountBoxesKeepTheirGroundThroughThemeSwitches)
{
    WriteEmptyIni();
    TBXSwitcher switcher;
    log.onTheme = [&switcher](const QString& theme) { EXPECT_TRUE(switcher.SetTheme(theme)); };
    auto form = Create();
    form->show();
    // The defaults have the box ticked already, so it is the clearing on the next line that
    // changes the boxes' ground.
    Check(*form, "AnonymousCheck")->setChecked(true);
    Check(*form, "AnonymousCheck")->setChecked(false);
    // Two clicks switch to OfficeXP and back, and the ground is checked after each switch.
    for (int toggle = 0; toggle < 2; ++toggle) {
        Check(*form, "OfficeXPCheck")->click();
        ExpectAccountBoxes(*form, true);
    }
    // Goes through a store and a reload as well, since the load sets the controls again.
    form->OKButtonClick();
    form->show();
    ExpectAccountBoxes(*form, true);
    Check(*form, "AnonymousCheck")->setChecked(true);
    // The same switch with the boxes disabled: they must keep the grey ground of the new theme and
    // not regain the one of enabled boxes.
    Check(*form, "OfficeXPCheck")->click();
    ExpectAccountBoxes(*form, false);
}

TEST_F(SettingsForm, OKStoresAndRestartsTheConnectionOnlyWhenNotOffline)
{
    const struct
    {
        bool offline;
        // The gateway behind "disconnect" is read from the file, so the expected list also says
        // that the store comes first. The toolbar layout comes last, because the reload after the
        // store applies it.
        QStringList calls;
    } cases[] = {
        {true, {"applyToolbarLayout"}},
        {false, {"disconnect useast.battle.net", "connect", "applyToolbarLayout"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offline ? "offline" : "not offline");
        WriteEmptyIni();
        auto form = Create();
        form->show();
        // Index 2 is useast.battle.net and differs from the default gateway, so old and new values
        // can be told apart in the log.
        Gateway(*form)->setCurrentIndex(2);
        log.offline = c.offline;
        log.calls.clear();
        form->OKButtonClick();
        // The ^ belongs to the first alternative only: kept are entries that begin with connect or
        // disconnect, and those that contain apply. "startConnectionWorker" and the setTheme
        // entries fall out.
        EXPECT_EQ(log.calls.filter(QRegularExpression(QStringLiteral("^(dis)?connect|apply"))),
                  c.calls);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(ReadSettings(TIniFile(Ini())).Gateway, "useast.battle.net");
        EXPECT_EQ(Gateway(*form)->currentText(), "useast.battle.net") << "reloaded from the file";
        EXPECT_TRUE(messages.messages.isEmpty());
    }
}

// A new encoding holds for the next text without a new connection; with anything else changed
// OK reconnects as ever.
TEST_F(SettingsForm, OKKeepsTheConnectionWhenOnlyTheEncodingChanged)
{
    const struct
    {
        const char* what;
        std::function<void(TSettingsForm&)> change;
        // The connection is kept only if the encoding differs and nothing else does. In the third
        // case the encoding ends where it began, so nothing differs, and OK reconnects as it does
        // without any change.
        QStringList calls;
    } cases[] = {
        {"the encoding alone",
         [](TSettingsForm& f) { Encoding(f)->setCurrentIndex(3); },
         {"applyToolbarLayout"}},
        {"the encoding and the gateway",
         [](TSettingsForm& f) {
             Encoding(f)->setCurrentIndex(2);
             Gateway(f)->setCurrentIndex(2);
         },
         {"disconnect useast.battle.net", "connect", "applyToolbarLayout"}},
        {"the encoding and back",
         [](TSettingsForm& f) {
             Encoding(f)->setCurrentIndex(1);
             Encoding(f)->setCurrentIndex(0);
         },
         {"disconnect europe.battle.net", "connect", "applyToolbarLayout"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteEmptyIni();
        auto form = Create();
        form->show();
        c.change(*form);
        // With the login not offline, a missing reconnection can only come from the rule about the
        // encoding.
        log.offline = false;
        log.calls.clear();
        form->OKButtonClick();
        EXPECT_EQ(log.calls.filter(QRegularExpression(QStringLiteral("^(dis)?connect|apply"))),
                  c.calls);
        // Even where the connection is kept, the new encoding must be stored and in force.
        EXPECT_EQ(ReadSettings(TIniFile(Ini())).Encoding, CurrentSettings().Encoding());
    }
}

TEST_F(SettingsForm, AFailedStoreShowsTheErrorKeepsTheDialogOpenAndDoesNotReconnect)
{
    WriteEmptyIni();
    auto form = Create();
    form->show();
    Edit(*form, "UserEdit")->setText(QStringLiteral("typed"));
    // The file has to go first, because a folder cannot be made under a name that is taken.
    ASSERT_TRUE(QFile::remove(Ini()));
    ASSERT_TRUE(QDir().mkdir(Ini())); // a folder where the file should be: no write succeeds
    log.offline = false;
    log.calls.clear();

    form->OKButtonClick();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, "Unable to write to " + Ini());
    EXPECT_EQ(messages.messages[0].caption, "Error");
    EXPECT_EQ(messages.messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(form->isVisible());
    // Not even applyToolbarLayout is called: a failed store ends before the reload, which is also
    // why the typed name stays in its box.
    EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(Edit(*form, "UserEdit")->text(), "typed") << "nothing reloaded";
}

TEST_F(SettingsForm, TheDesktopSessionBoxIsTheStartupEntryWrittenAtOKAndRemovedAtOK)
{
    WriteEmptyIni();
    auto form = Create();
    QCheckBox* box = Check(*form, "AutostartCheck");
    EXPECT_FALSE(box->isChecked()) << "no entry";
    form->show();
    box->setChecked(true);
    EXPECT_FALSE(QFile::exists(Entry())) << "only OK writes it";
    form->OKButtonClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(messages.messages.isEmpty());
    // The newlines on both sides make this a match of the whole line. The path goes through
    // DesktopExecArgument, since a path with special characters is not written as it is.
    EXPECT_TRUE(EntryText().contains(
        "\nExec=" + DesktopExecArgument(QCoreApplication::applicationFilePath()).toUtf8() + "\n"))
        << EntryText().toStdString();
    const QString validate =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validate.isEmpty()) << "desktop-file-validate is missing (desktop-file-utils)";
    // execute() waits for the tool and returns its exit code. 0 means that the entry was accepted;
    // a tool that cannot be started gives a negative value.
    EXPECT_EQ(QProcess::execute(validate, {Entry()}), 0);
    struct stat st
    {
    };
    ASSERT_EQ(
        stat(QFile::encodeName(configHome.filePath(QStringLiteral("autostart"))).constData(), &st),
        0);
    // The mask drops the file type and keeps the permission bits: a folder's mode 040700 becomes
    // 0700. The autostart folder did not exist before, so OK made it, open to its owner only.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(box->isChecked()) << "reloaded: the entry is there";

    // A dialog made later shows it too; Cancel brings an unticked box back and keeps the entry.
    form = Create();
    // Create replaced the dialog and the old one was destroyed, so the box must be looked up
    // again.
    box = Check(*form, "AutostartCheck");
    EXPECT_TRUE(box->isChecked());
    form->show();
    box->setChecked(false);
    form->CancelButtonClick();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(QFile::exists(Entry()));

    form->show();
    box->setChecked(false);
    form->OKButtonClick();
    // Clearing the box takes effect at OK by removing the file, and the reload then shows the box
    // without its tick.
    EXPECT_FALSE(QFile::exists(Entry()));
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(messages.messages.isEmpty());
}

TEST_F(SettingsForm, AnOKThatLeavesTheDesktopSessionBoxAsItWasLeavesTheEntryAlone)
{
    WriteEmptyIni();
    ASSERT_TRUE(QDir().mkpath(configHome.filePath(QStringLiteral("autostart"))));
    // The Exec line differs from what the dialog would write, so equal bytes at the end show that
    // the entry was not written again.
    const QByteArray edited =
        "[Desktop Entry]\nType=Application\nName=Vorn\nExec=/opt/vorn/vorn --edited\n";
    {
        QFile f(Entry());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(edited);
    }
    auto form = Create();
    // The presence of the file is what ticks the box; the edited contents make no difference.
    EXPECT_TRUE(Check(*form, "AutostartCheck")->isChecked());
    form->show();
    // Changes something else, so that OK has a setting to store while the start-up box stays as it
    // was.
    Gateway(*form)->setCurrentIndex(2);
    form->OKButtonClick();
    EXPECT_EQ(ReadSettings(TIniFile(Ini())).Gateway, "useast.battle.net");
    EXPECT_EQ(EntryText(), edited);
}

TEST_F(SettingsForm, AnEntryThatCannotBeWrittenOrRemovedSaysSoAndTheSettingsAreStored)
{
    const struct
    {
        const char* name;
        const char* blocker; // a folder, or with a trailing '/' a file, that stands in the way
        // The state the test gives the box before OK. The dialog starts with the opposite, so this
        // is always a change that OK has to carry out.
        bool tick;
        // Only the beginning is compared, with the entry's path added to it; what follows the path
        // is left open.
        const char* message;
    } cases[] = {
        {"a file where the autostart folder belongs", "autostart", true, "Unable to write "},
        {"a folder where the entry belongs", "autostart/vorn.desktop/", false, "Unable to remove "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a file at this path and the second a folder, so both kinds of
        // removal are tried. The results are ignored, because at most one of them can find
        // something.
        QDir(configHome.filePath(QStringLiteral("autostart"))).removeRecursively();
        QFile::remove(configHome.filePath(QStringLiteral("autostart")));
        const QString blocker = configHome.filePath(QString::fromLatin1(c.blocker));
        if (blocker.endsWith(QLatin1Char('/'))) {
            // The inner folder keeps the blocker from being empty, so a simple removal of the path
            // must fail.
            ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("inside")));
        } else {
            QFile f(blocker);
            // Opening for writing creates the empty file, which is enough to prevent a folder of
            // that name.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        WriteEmptyIni();
        messages.messages.clear();
        auto form = Create();
        QCheckBox* box = Check(*form, "AutostartCheck");
        EXPECT_EQ(box->isChecked(), !c.tick);
        form->show();
        box->setChecked(c.tick);
        Gateway(*form)->setCurrentIndex(3);
        form->OKButtonClick();

        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].caption, "Error");
        EXPECT_EQ(messages.messages[0].icon, MsgIcon::Error);
        EXPECT_TRUE(messages.messages[0].text.startsWith(QString::fromLatin1(c.message) + Entry()))
            << messages.messages[0].text.toStdString();
        EXPECT_EQ(ReadSettings(TIniFile(Ini())).Gateway, "uswest.battle.net");
        // Unlike a failed store of the ini file, a failure with the entry does not keep the dialog
        // open: the settings are already stored.
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(box->isChecked(), !c.tick) << "it shows what is there";
    }
}

TEST_F(SettingsForm, CancelOrTheCloseBoxBringsEveryChangedBoxBack)
{
    TSettings stored;
    stored.Gateway = "asia.battle.net";
    stored.Anonymous = false;
    stored.User = "dave";
    stored.Password = "old";
    Store(stored);
    // The close box must have the same effect as the button, so both go through the same checks.
    const std::function<void(TSettingsForm&)> closes[] = {
        [](TSettingsForm& f) { f.CancelButtonClick(); },
        [](TSettingsForm& f) { f.close(); },
    };
    for (const auto& closeIt : closes) {
        // A new dialog for each way of closing. Neither way writes the file, so both passes start
        // from the same stored values.
        auto form = Create();
        form->show();
        Check(*form, "MinimizeCheck")->click();
        Check(*form, "SoundsCheck")->click();
        Check(*form, "NotificationsCheck")->click();
        Check(*form, "ForceCheck")->click();
        Check(*form, "AnonymousCheck")->click();
        Gateway(*form)->setEditText(QStringLiteral("elsewhere"));
        Edit(*form, "UserEdit")->setText(QStringLiteral("mallory"));
        Edit(*form, "PasswordEdit")->setText(QStringLiteral("new"));
        // Makes sure that the changes reached the record. Otherwise the comparison after the close
        // would hold without anything having been brought back.
        ASSERT_NE(CurrentSettings().Snapshot(), stored);
        log.calls.clear();

        closeIt(*form);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Shown(*form), stored);
        EXPECT_EQ(CurrentSettings().Snapshot(), stored);
        ExpectAccountBoxes(*form, true);
        // The one entry comes from the load at the close. There is no disconnect or connect, and
        // no theme call, since the theme was not touched.
        EXPECT_EQ(log.calls, QStringList{"applyToolbarLayout"});
    }
}

TEST_F(SettingsForm, APasswordIsStoredScrambledAndShownAsStars)
{
    WriteEmptyIni();
    {
        auto form = Create();
        form->show();
        // The defaults have anonymous access ticked, so this click clears it and enables the
        // password box.
        Check(*form, "AnonymousCheck")->click();
        Edit(*form, "PasswordEdit")->setText(QStringLiteral("abc"));
        form->OKButtonClick();
    }
    const QByteArray stored = TIniFile(Ini()).ReadString("Settings", "Password", "");
    // Scrambling keeps the length: three characters typed give three bytes in the file.
    EXPECT_EQ(stored.size(), 3);
    EXPECT_EQ(stored, ScramblePassword("abc"));

    TBXSwitcher::InstallPlatformStyle(); // the program's style, which draws the stars
    // The first dialog is gone by now, so the plain password can only come from reading and
    // unscrambling the file.
    auto form = Create();
    const QLineEdit* password = Edit(*form, "PasswordEdit");
    EXPECT_EQ(password->text(), "abc");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->displayText(), "***");
    EXPECT_EQ(CurrentSettings().Snapshot().Password, "abc") << "the record holds it plain";
}

TEST_F(SettingsForm, ChangesAreInForceWhileTheDialogIsOpen)
{
    WriteEmptyIni();
    const QByteArray before = Raw();
    auto form = Create();
    form->show();
    QLineEdit* gatewayText = Gateway(*form)->lineEdit();
    // The box shows the default gateway at first. Typing without clearing it would add to that
    // text.
    gatewayText->clear();
    QTest::keyClicks(gatewayText, QStringLiteral("10.0."));
    // The record follows every keystroke, so it can hold an unfinished host name while the dialog
    // is open.
    EXPECT_EQ(CurrentSettings().Snapshot().Gateway, "10.0.") << "half typed";
    Gateway(*form)->setCurrentIndex(3);
    EXPECT_EQ(CurrentSettings().Snapshot().Gateway, "uswest.battle.net") << "picked";

    // Must come before the typing below: while anonymous access is ticked the account boxes are
    // disabled and take no keys.
    Check(*form, "AnonymousCheck")->click();
    QTest::keyClicks(Edit(*form, "UserEdit"), QStringLiteral("eve"));
    QTest::keyClicks(Edit(*form, "PasswordEdit"), QStringLiteral("pa"));
    Check(*form, "ForceCheck")->click();
    const TSettings now = CurrentSettings().Snapshot();
    EXPECT_FALSE(now.Anonymous);
    EXPECT_EQ(now.User, "eve");
    EXPECT_EQ(now.Password, "pa");
    EXPECT_TRUE(now.Force);
    EXPECT_EQ(Raw(), before) << "nothing stored before OK";
}

TEST_F(SettingsForm, FirstRunGreetsThenShowsTheDialogModallyUntilOK)
{
    bool wasModal = false;
    bool greetedAndNotStartedBefore = false;
    bool startedByOK = false;
    // Armed before Create, because the dialog runs its modal loop inside the constructor. The
    // flags are set in there and checked after Create has returned.
    WhenModal([&](TSettingsForm& f) {
        wasModal = f.isModal() && f.isVisible();
        // Nothing connects while the person reads the welcome and the dialog: no error box of a
        // default gateway comes over them.
        greetedAndNotStartedBefore = messages.messages.size() == 1 &&
                                     !log.calls.contains(QStringLiteral("startConnectionWorker"));
        Edit(f, "UserEdit")->setText(QStringLiteral("first"));
        f.OKButtonClick();
        // The start-up attempt itself, with what was just stored: no reconnection besides.
        startedByOK = log.calls.count(QStringLiteral("startConnectionWorker")) == 1 &&
                      log.calls.filter(QStringLiteral("connect ")).isEmpty();
    });
    // The state of a program start: the worker has not been started and waits for the first load.
    log.waiting = true;
    auto form = Create();
    EXPECT_TRUE(wasModal);
    ASSERT_EQ(messages.messages.size(), 1) << "the load at the close finds the file";
    const TMessageRequest& welcome = messages.messages[0];
    EXPECT_EQ(welcome.text, "Welcome!\n"
                            "\n"
                            "You are running VORN for the first time so you may\n"
                            "want to set some settings.\n"
                            "It is highly advisable to set your own user name\n"
                            "and password for chat option to be available.\n"
                            "\n"
                            "Enjoy!");
    EXPECT_EQ(welcome.caption, "Information");
    EXPECT_EQ(welcome.icon, MsgIcon::Information);
    EXPECT_EQ(welcome.buttons, MsgButtons::Ok);
    // Seen from inside the modal loop: the welcome had been shown and the worker had not been
    // started.
    EXPECT_TRUE(greetedAndNotStartedBefore);
    EXPECT_TRUE(startedByOK) << log.calls.join(", ").toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(QFile::exists(Ini()));
    EXPECT_EQ(ReadSettings(TIniFile(Ini())).User, "first");
}

TEST_F(SettingsForm, FirstRunClosedWithoutOKJustClosesAndTheNextStartGreetsAgain)
{
    const std::function<void(TSettingsForm&)> closes[] = {
        [](TSettingsForm& f) { f.CancelButtonClick(); },
        [](TSettingsForm& f) { f.close(); },
    };
    for (const auto& closeIt : closes) {
        // Starts the count afresh for each way of closing, so exactly one greeting is expected in
        // both passes.
        messages.messages.clear();
        // Has to be armed first, since Create does not return before the dialog is closed.
        WhenModal(closeIt);
        auto form = Create();
        EXPECT_EQ(messages.messages.size(), 1);
        EXPECT_FALSE(form->isVisible());
        // Closing without OK writes nothing. The missing file is what makes the next start a first
        // run again.
        EXPECT_FALSE(QFile::exists(Ini()));
        EXPECT_EQ(CurrentSettings().Snapshot(), TSettings{}) << "the defaults are in force";

        // Opened again in the same run: no second greeting.
        WhenModal([](TSettingsForm& f) { f.CancelButtonClick(); });
        // exec() blocks too, so the code that closes the dialog was armed just before. The file is
        // still missing, yet the same dialog does not greet twice.
        form->exec();
        EXPECT_EQ(messages.messages.size(), 1);
    }
    WhenModal([](TSettingsForm& f) { f.CancelButtonClick(); });
    auto nextStart = Create();
    // The list was not cleared after the last pass, so the new dialog's greeting makes two.
    EXPECT_EQ(messages.messages.size(), 2);
}

TEST_F(SettingsForm, AFileGoneWhileRunningGreetsOnceAtTheNextClose)
{
    WriteEmptyIni();
    auto form = Create();
    form->show();
    ASSERT_TRUE(QFile::remove(Ini()));
    // The load at the close finds no file and greets, but this call returns. The dialog comes back
    // later from the event loop, which leaves time to arm the closing code below.
    form->CancelButtonClick();
    EXPECT_EQ(messages.messages.size(), 1);
    bool reopened = false;
    WhenModal([&](TSettingsForm& f) {
        reopened = true;
        f.CancelButtonClick();
    });
    // Lets the queued events run once before the waiting starts.
    QTest::qWait(0);
    // Both conditions are needed: the dialog is already hidden at this point, so its being hidden
    // alone would not show that it came back and was closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reopened && !form->isVisible(); }));
    EXPECT_EQ(messages.messages.size(), 1);
}

TEST_F(SettingsForm, KeyboardTabOrderFirstFocusEnterIsOKAndEscapeIsCancel)
{
    TSettings s;
    s.Anonymous = false; // the account boxes take part in the tab order
    Store(s);
    const QByteArray before = Raw();
    auto form = Create();
    form->show();
    // Keyboard focus goes to widgets of the active window only, so the window must be active
    // before focus is checked.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_NE(form->focusWidget(), nullptr);
    EXPECT_EQ(form->focusWidget()->objectName(), "MinimizeCheck");

    QStringList order{form->focusWidget()->objectName()};
    // There are 14 controls in the tab order, so 14 tabs lead back to the first one. The list has
    // 15 names, with MinimizeCheck at both ends.
    for (int i = 0; i < 14; ++i) {
        // The target is looked up again for each key, since the previous tab moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        while (w != nullptr && w->objectName().isEmpty())
            w = w->parentWidget(); // the gateway box's own line edit
        order << (w ? w->objectName() : QStringLiteral("<none>"));
    }
    // ForceCheck comes last before the order starts over, although it stands between the encoding
    // box and the anonymous box on the dialog.
    EXPECT_EQ(order,
              (QStringList{"MinimizeCheck", "OfficeXPCheck", "SoundsCheck", "NotificationsCheck",
                           "AutostartCheck", "GatewayEdit", "ServerBox", "EncodingBox",
                           "AnonymousCheck", "UserEdit", "PasswordEdit", "CancelButton", "OKButton",
                           "ForceCheck", "MinimizeCheck"}));

    log.calls.clear();
    // Escape is Cancel: the typed name is not stored.
    Edit(*form, "UserEdit")->setFocus();
    Edit(*form, "UserEdit")->setText(QStringLiteral("typed"));
    QTest::keyClick(Edit(*form, "UserEdit"), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible()) << "Escape closes the dialog";
    EXPECT_EQ(Raw(), before);
    // The log was cleared just before, so this shows that Escape made one load and no
    // reconnection, as Cancel does.
    EXPECT_EQ(log.calls, QStringList{"applyToolbarLayout"});

    // Enter in a box is OK, the default button.
    form->show();
    EXPECT_TRUE(Button(*form, "OKButton")->isDefault());
    Edit(*form, "UserEdit")->setFocus();
    Edit(*form, "UserEdit")->setText(QStringLiteral("entered"));
    // The line edit has no action of its own for this key, so the dialog passes it to the default
    // button.
    QTest::keyClick(Edit(*form, "UserEdit"), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ReadSettings(TIniFile(Ini())).User, "entered");

    // On a focused button Enter presses that one.
    form->show();
    Edit(*form, "UserEdit")->setText(QStringLiteral("not stored"));
    Button(*form, "CancelButton")->setFocus();
    QTest::keyClick(Button(*form, "CancelButton"), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible()) << "Enter presses the focused button";
    // The name from the previous OK is still in the file, so Enter pressed Cancel and not the
    // default button.
    EXPECT_EQ(ReadSettings(TIniFile(Ini())).User, "entered");
}

// Start-up loads the settings without making the dialog when the file exists; it must leave
// the same record and call the same hooks in the same order as the dialog's own load, and the
// dialog made later must show that record.
TEST_F(SettingsForm, TheLoadWithoutTheDialogIsTheDialogsLoad)
{
    // Has bytes above 127 and a space in its values, so a difference in how the two ways of
    // loading treat text would show.
    TSettings account;
    account.Anonymous = false;
    account.User = "john \xe9";
    account.Password = "p\xe8ss word";
    account.Gateway = "useast.battle.net";
    account.Sounds = false;
    // Has OfficeXP set, so that the theme hook belongs to the calls that must agree.
    TSettings themed;
    themed.OfficeXP = true;
    themed.Minimize = true;
    themed.Force = true;
    themed.Gateway = "some.host.of.mine";
    const struct
    {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"no settings section", [this] { WriteEmptyIni(); }},
        {"an account", [&] { Store(account); }},
        {"the Office XP theme", [&] { Store(themed); }},
        {"a damaged section", [this] { WriteRaw("[Settings]\r\nSounds=maybe\r\nForce\r\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        // Both answers are tried, because a waiting worker adds startConnectionWorker to the calls
        // that are compared.
        for (const bool waiting : {true, false}) {
            // Replaces the log's contents in place. This empties iniPath as well, so the path must
            // be set again before the hooks are used.
            log = HookLog{};
            log.iniPath = Ini();
            log.waiting = waiting;
            CurrentSettings().Assign(TSettings{});
            // Makes the dialog and destroys it at once; only the record and the calls its load
            // leaves behind are needed.
            Create().reset();
            const TSettings byDialog = CurrentSettings().Snapshot();
            const QStringList dialogCalls = log.calls;

            log = HookLog{};
            log.iniPath = Ini();
            log.waiting = waiting;
            // Back to the defaults, so the second load cannot pass with what the dialog's load had
            // put into the record.
            CurrentSettings().Assign(TSettings{});
            // Returns true when the file was there and has been loaded.
            ASSERT_TRUE(LoadSettingsWithoutDialog(Ini(), log.Hooks()));
            EXPECT_EQ(CurrentSettings().Snapshot(), byDialog);
            EXPECT_EQ(log.calls, dialogCalls);

            // Made later, the dialog shows the record and starts nothing again.
            log.calls.clear();
            // This constructor takes the record from the caller. The start-up load has already
            // called the hooks, and a second call would start the worker or lay out the toolbars
            // twice.
            const TSettingsForm late(Ini(), log.Hooks(), CurrentSettings().Snapshot());
            EXPECT_EQ(CurrentSettings().Snapshot(), byDialog);
            // The record holds bytes and the control display text, so the expected value is
            // converted first.
            EXPECT_EQ(Gateway(late)->currentText(), ToDisplay(byDialog.Gateway));
            EXPECT_EQ(Edit(late, "UserEdit")->text(), ToDisplay(byDialog.User));
            EXPECT_EQ(Check(late, "AnonymousCheck")->isChecked(), byDialog.Anonymous);
            EXPECT_FALSE(log.calls.contains(QStringLiteral("startConnectionWorker")));
            EXPECT_FALSE(log.calls.contains(QStringLiteral("applyToolbarLayout")));
        }
    }
    // Without the file there is nothing to load: the dialog is made for the first-run welcome.
    ASSERT_TRUE(QFile::remove(Ini()));
    log.calls.clear();
    // False tells the caller to make the dialog instead. No hook may run before that, since the
    // dialog's own load will call them.
    EXPECT_FALSE(LoadSettingsWithoutDialog(Ini(), log.Hooks()));
    EXPECT_TRUE(log.calls.isEmpty());
}
