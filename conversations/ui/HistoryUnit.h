#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextEdit;

namespace vorn {

// "History": the logs of the history folder in a list beside the chosen one, with Delete, Find,
// Save and Print. One for the program, created hidden at start; closing it hides it.
class THistoryForm : public QWidget
{
    Q_OBJECT
public:
    explicit THistoryForm(QWidget* parent = nullptr);

    // Creates the folder when it is missing and lists it.
    void FormCreate(const QString& folder);
    QString Folder() const { return folder_; }

    // Loads the user's log, captions the browser "History: " + user and shows it. False, with
    // nothing changed, when the user has no log.
    bool ShowUserHistory(const QByteArray& user);
    // Captioned "History", with no text, shown.
    void ShowEmpty();

    // The handlers, also for tests.
    void FileListClick();
    void DeleteButtonClick();
    void FindButtonClick();
    void SaveButtonClick();
    void PrintButtonClick();

    QListWidget* FileList() const { return fileList_; }
    QTextEdit* HistoryMemo() const { return historyMemo_; }
    QLineEdit* FindEdit() const { return findEdit_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadFileList();
    QListWidgetItem* SelectedItem() const;
    QString SelectedPath() const;       // empty with nothing selected
    QString SelectedName() const;       // the user name as shown; empty with nothing selected
    bool LoadFile(const QString& path); // false when it cannot be read (the error is shown)
    void Present();

    QString folder_;
    QListWidget* fileList_;
    QTextEdit* historyMemo_;
    QLineEdit* findEdit_;
    QString findText_;
    bool pressedOnSelection_ = false;
};

} // namespace vorn
