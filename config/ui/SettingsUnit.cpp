#include "config/ui/SettingsUnit.h"

#include "formats/CodePage.h"
#include "platform/Autostart.h"
#include "platform/IniFile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TBXSwitcher.h"
#include "platform/ui/WindowFont.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <iterator>
#include <utility>

namespace vorn {

const QString kWelcomeMessage =
    QStringLiteral("Welcome!\n"
                   "\n"
                   "You are running VORN for the first time so you may\n"
                   "want to set some settings.\n"
                   "It is highly advisable to set your own user name\n"
                   "and password for chat option to be available.\n"
                   "\n"
                   "Enjoy!");

namespace {

constexpr int kClientWidth = 314;
constexpr int kClientHeight = 472;
constexpr int kRightMargin = 305; // the right edge of the boxes and the separators

// The designed width, unless the text needs more in the font at hand; never past the margin.
void FitWidth(QWidget* w)
{
    // With x at 32 the limit is 305 - 32 = 273: a box designed 249 wide whose text needs 290
    // becomes 273, and one that needs 200 stays at 249.
    const int needed = qMin(w->sizeHint().width(), kRightMargin - w->x());
    if (needed > w->width())
        w->resize(needed, w->height());
}

// A one-pixel line in the colour of button shadows, following the palette.
class TSeparator : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
    }
};

} // namespace

TSettingsForm::TSettingsForm(QString iniPath, TSettingsHooks hooks, QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath)), hooks_(std::move(hooks)),
      autostartPath_(AutostartEntryPath(CurrentXdgEnvironment()))
{
    Build();
    FormCreate();
}

TSettingsForm::TSettingsForm(QString iniPath, TSettingsHooks hooks, const TSettings& record,
                             QWidget* parent)
    : QDialog(parent), iniPath_(std::move(iniPath)), hooks_(std::move(hooks)),
      autostartPath_(AutostartEntryPath(CurrentXdgEnvironment()))
{
    Build();
    ShowSettings(record);
    shown_ = ControlSettings();
}

void TSettingsForm::Build()
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Set before the controls are made: the heading font derives from it, and the label sizes and
    // FitWidth measure text with it.
    setFont(WindowFont());
    setFixedSize(kClientWidth, kClientHeight);

    BuildControls();
    // Connected after the controls have their design state, so setting that up, such as ticking
    // Sounds, does not write to the record.
    BindToRecord();
    minimizeCheck_->setFocus(Qt::OtherFocusReason);
}

void TSettingsForm::BuildControls()
{
    QFont heading = font();
    heading.setBold(true);
    heading.setUnderline(true);
    const auto label = [this](const char* name, const QString& text, int left, int top) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->move(left, top);
        l->adjustSize();
        return l;
    };
    const auto headingLabel = [&](const char* name, const QString& text, int top) {
        QLabel* l = label(name, text, 16, top);
        l->setFont(heading);
        l->setGeometry(16, top, 289, 17);
    };
    const auto check = [this](const char* name, const QString& text, const QRect& at) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(at);
        FitWidth(c);
        return c;
    };
    const auto edit = [this](const char* name, int top) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(104, top, 201, 24);
        return e;
    };
    const auto separator = [this](const char* name, int top) {
        auto* s = new TSeparator(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setGeometry(16, top, 289, 1);
    };
    const auto button = [this](const char* name, const QString& text, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, 440, 75, 25);
        // Enter presses only the button that has the focus (keyPressEvent); Escape neither.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };

    headingLabel("GeneralLabel", QStringLiteral("General"), 16);
    minimizeCheck_ = check("MinimizeCheck", QStringLiteral("Start minimized"), {32, 40, 113, 20});
    officeXPCheck_ =
        check("OfficeXPCheck", QStringLiteral("Use Office XP alike look"), {32, 64, 161, 20});
    soundsCheck_ = check("SoundsCheck", QStringLiteral("Play sounds"), {32, 88, 100, 20});
    soundsCheck_->setChecked(true);
    notificationsCheck_ =
        check("NotificationsCheck", QStringLiteral("Desktop notifications"), {144, 88, 161, 20});
    notificationsCheck_->setChecked(true);
    autostartCheck_ = check("AutostartCheck", QStringLiteral("Start with the desktop session"),
                            {32, 112, 185, 20});

    headingLabel("NetworkLabel", QStringLiteral("Network"), 144);
    label("GatewayLabel", QStringLiteral("Gateway:"), 32, 180);
    gatewayEdit_ = new QComboBox(this);
    gatewayEdit_->setObjectName(QStringLiteral("GatewayEdit"));
    gatewayEdit_->setEditable(true);
    // The list is the four gateways; a typed host is used, never added to it.
    gatewayEdit_->setInsertPolicy(QComboBox::NoInsert);
    for (const QByteArray& host : kGatewayHosts)
        gatewayEdit_->addItem(ToDisplay(host));
    gatewayEdit_->setGeometry(104, 176, 201, 24);
    label("ServerLabel", QStringLiteral("Server:"), 32, 212);
    serverBox_ = new QComboBox(this);
    serverBox_->setObjectName(QStringLiteral("ServerBox"));
    // In the order of TDialect.
    serverBox_->addItem(QStringLiteral("Classic gateway"));
    serverBox_->addItem(QStringLiteral("PvPGN server"));
    serverBox_->setGeometry(104, 208, 201, 24);
    label("EncodingLabel", QStringLiteral("Text encoding:"), 32, 244);
    encodingBox_ = new QComboBox(this);
    encodingBox_->setObjectName(QStringLiteral("EncodingBox"));
    // In the order of TTextEncoding.
    encodingBox_->addItem(QStringLiteral("Western (1252)"));
    encodingBox_->addItem(QStringLiteral("Central European (1250)"));
    encodingBox_->addItem(QStringLiteral("Cyrillic (1251)"));
    encodingBox_->addItem(QStringLiteral("Unicode (UTF-8)"));
    // Its label is longer than the others of the box.
    encodingBox_->setGeometry(128, 240, 177, 24);
    forceCheck_ = check("ForceCheck", QStringLiteral("Force reconnect (may raise CPU usage)"),
                        {32, 272, 249, 20});

    separator("Panel2", 304);
    anonymousCheck_ =
        check("AnonymousCheck", QStringLiteral("Anonymous access"), {32, 312, 137, 20});
    label("UserLabel", QStringLiteral("User:"), 32, 340);
    userEdit_ = edit("UserEdit", 336);
    label("PasswordLabel", QStringLiteral("Password:"), 32, 372);
    passwordEdit_ = edit("PasswordEdit", 368);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    // The "*" comes from the program's style, not a style sheet here: the style sheet's
    // repolish at a theme switch gave back the palette saved before the account boxes' ground
    // was last set, so the box came out grey once the anonymous box had been ticked.
    QLabel* war3 = label("War3AccountsLabel",
                         QStringLiteral("Warcraft III accounts are not supported yet."), 32, 400);
    war3->resize(251, 16);
    FitWidth(war3);

    separator("Panel1", 432);
    cancelButton_ = button("CancelButton", QStringLiteral("Cancel"), 152);
    okButton_ = button("OKButton", QStringLiteral("OK"), 232);
    okButton_->setDefault(true); // drawn as the default: Enter presses it

    QWidget* const order[] = {minimizeCheck_,  officeXPCheck_, soundsCheck_,  notificationsCheck_,
                              autostartCheck_, gatewayEdit_,   serverBox_,    encodingBox_,
                              anonymousCheck_, userEdit_,      passwordEdit_, cancelButton_,
                              okButton_,       forceCheck_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    QObject::connect(okButton_, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    QObject::connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

void TSettingsForm::BindToRecord()
{
    const auto bindCheck = [this](QCheckBox* box, bool TSettings::*field) {
        QObject::connect(box, &QCheckBox::toggled, this, [field](bool on) {
            CurrentSettings().Change([&](TSettings& s) { s.*field = on; });
        });
    };
    const auto textBytes = [](QByteArray TSettings::*field) {
        return [field](const QString& text) {
            const QByteArray bytes = FromDisplay(text);
            CurrentSettings().Change([&](TSettings& s) { s.*field = bytes; });
        };
    };
    bindCheck(minimizeCheck_, &TSettings::Minimize);
    bindCheck(officeXPCheck_, &TSettings::OfficeXP);
    bindCheck(soundsCheck_, &TSettings::Sounds);
    bindCheck(notificationsCheck_, &TSettings::Notifications);
    bindCheck(forceCheck_, &TSettings::Force);
    bindCheck(anonymousCheck_, &TSettings::Anonymous);
    // editTextChanged: a half-typed host is in force as it stands, like a picked one.
    QObject::connect(gatewayEdit_, &QComboBox::editTextChanged, this,
                     textBytes(&TSettings::Gateway));
    QObject::connect(userEdit_, &QLineEdit::textChanged, this, textBytes(&TSettings::User));
    QObject::connect(passwordEdit_, &QLineEdit::textChanged, this, textBytes(&TSettings::Password));
    QObject::connect(serverBox_, &QComboBox::currentIndexChanged, this, [this] {
        const TDialect dialect = ShownDialect();
        CurrentSettings().Change([&](TSettings& s) { s.Dialect = dialect; });
        ServerBoxChange();
    });
    QObject::connect(encodingBox_, &QComboBox::currentIndexChanged, this, [this] {
        const TTextEncoding encoding = ShownEncoding();
        CurrentSettings().Change([&](TSettings& s) { s.Encoding = encoding; });
        // Lists show their bytes as they paint: the roster, the console and the others read
        // in the new encoding at once. Text already in a chat window stays as it was shown.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QList<QAbstractItemView*> views = w->findChildren<QAbstractItemView*>();
            if (auto* view = qobject_cast<QAbstractItemView*>(w))
                views.append(view);
            for (QAbstractItemView* view : views)
                view->viewport()->update();
        }
    });

    QObject::connect(officeXPCheck_, &QCheckBox::toggled, this, [this] { OfficeXPCheckChange(); });
    QObject::connect(anonymousCheck_, &QCheckBox::toggled, this,
                     [this] { AnonymousCheckChange(); });
}

TSettings TSettingsForm::ControlSettings() const
{
    TSettings s;
    s.Minimize = minimizeCheck_->isChecked();
    s.OfficeXP = officeXPCheck_->isChecked();
    s.Sounds = soundsCheck_->isChecked();
    s.Notifications = notificationsCheck_->isChecked();
    s.Gateway = FromDisplay(gatewayEdit_->currentText());
    s.Force = forceCheck_->isChecked();
    s.Anonymous = anonymousCheck_->isChecked();
    s.User = FromDisplay(userEdit_->text());
    s.Password = FromDisplay(passwordEdit_->text());
    s.Dialect = ShownDialect();
    s.Encoding = ShownEncoding();
    return s;
}

void TSettingsForm::FormCreate()
{
    LoadSettings();
}

void TSettingsForm::FormClose()
{
    LoadSettings();
}

void TSettingsForm::LoadSettings()
{
    bool firstRun = false;
    {
        const TIniFile ini(iniPath_);
        ShowSettings(ReadSettings(ini));
        firstRun = !ini.Exists();
    }
    // Also the fields whose control did not change: before the first load the record holds
    // the defaults, not the dialog's design.
    shown_ = ControlSettings();
    CurrentSettings().Assign(shown_);

    // On the first run nothing connects before the person has seen the settings: the first
    // OK starts the connection.
    if (!firstRun && hooks_.waitingForFirstStart && hooks_.waitingForFirstStart() &&
        hooks_.startConnectionWorker)
        hooks_.startConnectionWorker();

    if (firstRun && !welcomed_) {
        welcomed_ = true;
        ShowMessage(nullptr, kCaptionInformation, kWelcomeMessage, MsgIcon::Information);
        if (closing_) {
            // Still inside the dialog's own modal loop, which has just been told to end.
            QTimer::singleShot(0, this, [this] {
                if (!isVisible())
                    exec();
            });
        } else {
            exec();
        }
    }

    if (hooks_.applyToolbarLayout)
        hooks_.applyToolbarLayout(iniPath_);
}

void TSettingsForm::ShowSettings(const TSettings& s)
{
    // A check box that changes here fires its change event, as a click would.
    minimizeCheck_->setChecked(s.Minimize);
    officeXPCheck_->setChecked(s.OfficeXP);
    soundsCheck_->setChecked(s.Sounds);
    notificationsCheck_->setChecked(s.Notifications);
    const QString gateway = ToDisplay(s.Gateway);
    if (const int i = gatewayEdit_->findText(gateway, Qt::MatchExactly); i >= 0)
        gatewayEdit_->setCurrentIndex(i);
    gatewayEdit_->setEditText(gateway);
    forceCheck_->setChecked(s.Force);
    serverBox_->setCurrentIndex(s.Dialect == TDialect::Pvpgn ? 1 : 0);
    encodingBox_->setCurrentIndex(static_cast<int>(s.Encoding));
    anonymousCheck_->setChecked(s.Anonymous);
    // Also when the box did not change: a stored Anonymous=1 is cleared for a PvPGN server.
    ServerBoxChange();
    userEdit_->setText(ToDisplay(s.User));
    passwordEdit_->setText(ToDisplay(s.Password));
    // Not a setting of Vorn.ini: the entry itself says whether the session starts Vorn.
    autostartCheck_->setChecked(AutostartEntryExists(autostartPath_));
}

bool LoadSettingsWithoutDialog(const QString& iniPath, const TSettingsHooks& hooks)
{
    TSettings s;
    {
        const TIniFile ini(iniPath);
        if (!ini.Exists())
            return false;
        s = ReadSettings(ini);
    }
    // What the dialog's load does through its controls: the Office XP box leaves its unchecked
    // design state and its change event sets the theme; the record gets what the controls
    // hold, which is what was read.
    if (s.OfficeXP && hooks.setTheme)
        hooks.setTheme(kThemeOfficeXP);
    CurrentSettings().Assign(s);
    if (hooks.waitingForFirstStart && hooks.waitingForFirstStart() && hooks.startConnectionWorker)
        hooks.startConnectionWorker();
    if (hooks.applyToolbarLayout)
        hooks.applyToolbarLayout(iniPath);
    return true;
}

void TSettingsForm::OKButtonClick()
{
    const TSettings stored = ControlSettings();
    try {
        // One replacement of the file: a failed store leaves the stored settings whole.
        TIniFile ini(iniPath_, TIniFile::Mode::Batch);
        WriteSettings(ini, stored);
        ini.UpdateFile();
    } catch (const EIniWriteError& e) {
        ShowMessage(this, kCaptionError, QString::fromUtf8(e.what()), MsgIcon::Error);
        return;
    }
    ApplyAutostart();
    const bool offline = !hooks_.loginOffline || hooks_.loginOffline();
    // The encoding is in force for the next text either way: a change of it alone keeps the
    // connection.
    TSettings sameEncoding = stored;
    sameEncoding.Encoding = shown_.Encoding;
    const bool encodingOnly = sameEncoding == shown_ && stored.Encoding != shown_.Encoding;
    if (hooks_.waitingForFirstStart && hooks_.waitingForFirstStart()) {
        // The first run's first OK: the start-up attempt, with what was just stored.
        if (hooks_.startConnectionWorker)
            hooks_.startConnectionWorker();
    } else if (!offline && !encodingOnly) {
        if (hooks_.disconnect)
            hooks_.disconnect();
        if (hooks_.connect)
            hooks_.connect();
    }
    done(Accepted);
}

void TSettingsForm::ApplyAutostart()
{
    // Only a change of the box touches the entry, so that an OK for anything else keeps what a
    // person may have edited in it.
    const bool wanted = autostartCheck_->isChecked();
    if (wanted == AutostartEntryExists(autostartPath_))
        return;
    const QString failure =
        wanted ? WriteAutostartEntry(autostartPath_, QCoreApplication::applicationFilePath())
               : RemoveAutostartEntry(autostartPath_);
    // The settings are stored by now; the dialog closes as after any OK, and its next load
    // shows whether the entry is there.
    if (!failure.isEmpty())
        ShowMessage(this, kCaptionError, failure, MsgIcon::Error);
}

// Restores nothing itself: done() closes the form, and the load in closeEvent puts the stored
// settings back.
void TSettingsForm::CancelButtonClick()
{
    done(Rejected);
}

// Replaces QDialog::done, which accept() and reject() call, so they too pass through closeEvent
// and its load. The result is set first because hiding the dialog there ends exec(), which returns
// it.
void TSettingsForm::done(int result)
{
    setResult(result);
    close();
}

// Does not call QDialog::closeEvent, whose reject() would come back here through done(). A form
// that is already hidden is left alone, so closing it again loads nothing. hide() tells a running
// exec() to end, but that loop has not unwound yet; closing_ lets LoadSettings know, so that it
// puts off a new exec().
void TSettingsForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!isVisible())
        return;
    hide();
    closing_ = true;
    FormClose();
    closing_ = false;
}

void TSettingsForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // As Cancel: nothing is stored.
        event->accept();
        CancelButtonClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused button, or else OK, the default.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b != nullptr && b->isEnabled())
            b->click();
        else
            okButton_->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Runs only when the box changes: a load that finds OfficeXP off, with the box already clear, sets
// no theme.
void TSettingsForm::OfficeXPCheckChange()
{
    if (hooks_.setTheme)
        hooks_.setTheme(officeXPCheck_->isChecked() ? kThemeOfficeXP : kThemeDefault);
}

TDialect TSettingsForm::ShownDialect() const
{
    return serverBox_->currentIndex() == 1 ? TDialect::Pvpgn : TDialect::Classic;
}

TTextEncoding TSettingsForm::ShownEncoding() const
{
    return static_cast<TTextEncoding>(qBound(0, encodingBox_->currentIndex(), 3));
}

void TSettingsForm::ServerBoxChange()
{
    // A PvPGN server has no guest account: a login always names one.
    const bool accountsOnly = ShownDialect() == TDialect::Pvpgn;
    if (accountsOnly)
        anonymousCheck_->setChecked(false);
    anonymousCheck_->setEnabled(!accountsOnly);
}

void TSettingsForm::AnonymousCheckChange()
{
    const bool anonymous = anonymousCheck_->isChecked();
    for (QLineEdit* e : {userEdit_, passwordEdit_})
        e->setEnabled(!anonymous);
    ShowAccountGrounds();
}

void TSettingsForm::ShowAccountGrounds()
{
    const QColor ground =
        palette().color(anonymousCheck_->isChecked() ? QPalette::Button : QPalette::Base);
    for (QLineEdit* e : {userEdit_, passwordEdit_}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, ground);
        e->setPalette(p);
    }
}

void TSettingsForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The boxes' own ground would keep the colour of the theme it was taken from.
    if (event->type() == QEvent::PaletteChange && anonymousCheck_ != nullptr)
        ShowAccountGrounds();
}

} // namespace vorn
