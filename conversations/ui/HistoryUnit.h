#pragma once

#include "conversations/HistorySearch.h"
#include "formats/ui/RtfReader.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <memory>

class QLineEdit;
class QListView;
class QTextDocument;
class QTextEdit;

namespace vorn {

class THistoryFileListModel;
class THistorySearchForm;

// A log as the browser shows it, as it goes to paper: in the log's own colours, as the log and
// the saved file have them, whatever the screen's theme made of them. Paper is white under a
// dark theme too, and the colours the logs were written in were chosen for a light ground.
std::unique_ptr<QTextDocument> PaperCopy(const QTextDocument& shown);

// "History": the logs of the history folder in a list beside the chosen one, with Delete, Find,
// Save and Print. One for the program, created hidden at start; closing it hides it.
class THistoryForm : public QWidget
{
    Q_OBJECT
public:
    explicit THistoryForm(QWidget* parent = nullptr);

    // Creates the folder when it is missing and lists it.
    void FormCreate(const QString& folder);
    QString Folder() const;

    // Loads the user's log, captions the browser "History: " + user and shows it. False, with
    // nothing changed, when the user has no log.
    bool ShowUserHistory(const QByteArray& user);
    // Captioned "History", with no text, shown.
    void ShowEmpty();
    // Loads the log (its file name relative to the folder), chooses it in the list and marks the
    // characters at a position in it, scrolled into view, and shows the browser. False, with
    // nothing changed, when there is no such log.
    bool ShowLogAt(const QString& fileName, const THistoryLogPosition& at);

    // The handlers, also for tests.
    void FileListClick();
    void DeleteButtonClick();
    void FindButtonClick();
    void FindAllButtonClick(); // opens "Find in all logs", searching for the find field's text
    void SaveButtonClick();
    void PrintButtonClick();

    QListView* FileList() const { return fileList_; }
    QTextEdit* HistoryMemo() const { return historyMemo_; }
    QLineEdit* FindEdit() const { return findEdit_; }
    THistorySearchForm* SearchForm() const { return searchForm_; } // null until first opened

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadFileList();
    int SelectedRow() const;            // -1 with nothing selected
    QString SelectedPath() const;       // empty with nothing selected
    QString SelectedName() const;       // the user name as shown; empty with nothing selected
    bool LoadFile(const QString& path); // false when it cannot be read (the error is shown)
    void Present();
    TShowColour Show() const; // the log's colours as the view's palette shows them
    void MarkAt(const THistoryLogPosition& at);

    THistoryFileListModel* files_;
    QListView* fileList_;
    QTextEdit* historyMemo_;
    QLineEdit* findEdit_;
    THistorySearchForm* searchForm_ = nullptr;
    QString findText_;
    bool pressedOnSelection_ = false;
    bool listing_ = false;
};

} // namespace vorn
