#pragma once

#include "config/Settings.h"

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vorn {

// What the settings dialog needs of the connection and of the main window. An empty hook does
// nothing; an empty loginOffline counts as offline, so OK then reconnects nothing.
struct TSettingsHooks
{
    std::function<bool()> waitingForFirstStart; // the connection worker was never started
    std::function<void()> startConnectionWorker;
    std::function<bool()> loginOffline; // the login state is "offline"
    std::function<void()> disconnect;
    std::function<void()> connect;
    std::function<void(const QString& iniPath)> applyToolbarLayout;
    std::function<void(const QString& theme)> setTheme; // "OfficeXP" or "Default"
};

// "Settings", centred on the desktop (it has no parent). Its controls are the settings record:
// every change of a control is written through to CurrentSettings() at once. Created hidden at
// start, it lives until the program ends; closing it (OK, Cancel or the close box) hides it and
// loads the settings again. "Start with the desktop session" alone is no setting: it shows
// whether the session's start-up entry of Vorn is there, and OK writes or removes the entry.
//
// On the first run (no configuration file) the load greets and shows the dialog modally. The
// greeting comes once per run: closing the first-run dialog without OK just closes it, the
// program goes on with the settings in force, and the next start greets again since the file
// is still missing.
class TSettingsForm : public QDialog
{
    Q_OBJECT
public:
    // The settings load runs before the constructor returns (FormCreate).
    TSettingsForm(QString iniPath, TSettingsHooks hooks, QWidget* parent = nullptr);
    // Made after start-up's load (LoadSettingsWithoutDialog): the controls show the settings
    // record, and the rest of the load does not run again.
    TSettingsForm(QString iniPath, TSettingsHooks hooks, const TSettings& record,
                  QWidget* parent = nullptr);

    void OKButtonClick();
    void CancelButtonClick();

    // accept(), reject() and done() close the dialog like its close box.
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    void BuildControls();
    void ShowSettings(const TSettings& s);
    void BindToRecord();
    void FormCreate();
    void FormClose();
    void LoadSettings();
    void OfficeXPCheckChange();
    void AnonymousCheckChange();
    void ShowAccountGrounds(); // the account boxes' ground, from the theme's colours
    void ServerBoxChange();
    void ApplyAutostart();
    TDialect ShownDialect() const;
    TTextEncoding ShownEncoding() const;
    TSettings ControlSettings() const;

    QString iniPath_;
    TSettingsHooks hooks_;
    QString autostartPath_;
    TSettings shown_; // what the controls held after the last load
    bool welcomed_ = false;
    bool closing_ = false;

    QCheckBox* minimizeCheck_ = nullptr;
    QCheckBox* officeXPCheck_ = nullptr;
    QCheckBox* soundsCheck_ = nullptr;
    QCheckBox* notificationsCheck_ = nullptr;
    QCheckBox* autostartCheck_ = nullptr;
    QComboBox* gatewayEdit_ = nullptr;
    QComboBox* serverBox_ = nullptr;
    QComboBox* encodingBox_ = nullptr;
    QCheckBox* forceCheck_ = nullptr;
    QCheckBox* anonymousCheck_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

// Start-up's settings load without the dialog, for when the configuration file exists: the
// dialog is made only when it is opened. Fills the settings record, sets the theme, starts the
// connection worker and restores the toolbar layout, in the order the dialog's load does. False,
// with nothing done, when the file does not exist: then the dialog is made at once, for the
// first-run welcome.
bool LoadSettingsWithoutDialog(const QString& iniPath, const TSettingsHooks& hooks);

// The first-run greeting, its eight lines joined by line breaks.
extern const QString kWelcomeMessage;

} // namespace vorn
