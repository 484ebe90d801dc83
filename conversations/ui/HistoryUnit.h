#pragma once

#include "conversations/HistoryBlocks.h"
#include "conversations/HistoryReader.h"
#include "conversations/HistorySearch.h"
#include "formats/ui/RtfReader.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListView;
class QTextDocument;
class QTextEdit;

namespace vorn {

class THistoryFileListModel;
class THistorySearchForm;

// "History": the logs of the history folder in a list beside the chosen one, with Delete, Find,
// Save and Print. One for the program, created hidden at start; closing it hides it.
//
// A log is shown from its end: its last conversations first, read on a worker, then the blocks
// before them as the view comes near its top or Find goes on into them (see HistoryBlocks.h).
// Only so much of a log is held in the view at once: reading on at one end lets go of the other,
// which is read again when the view comes back to it. Save and Print give the whole log.
class THistoryForm : public QWidget
{
    Q_OBJECT
public:
    explicit THistoryForm(QWidget* parent = nullptr);
    ~THistoryForm() override;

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
    // The whole log shown, as it goes to paper: read a block at a time, in the log's own colours
    // as the log and the saved file have them, whatever the screen's theme made of them (paper
    // is white under a dark theme too, and the logs' colours were chosen for a light ground).
    // Null, with the error shown, when the log cannot be read.
    std::unique_ptr<QTextDocument> PaperCopy();

    // Shows the log at path (a file of the folder) from the conversation that holds the byte at
    // `offset` of the file, at the top of the view, reading on either way as the view is
    // scrolled: for opening a log at a place found in it. The caption is the caller's. False,
    // with the error shown, when the file cannot be opened.
    bool ShowLogAt(const QString& path, qint64 offset);

    // Whether a block of the log is being read for the view (for tests and benchmarks: the view
    // is settled when this is false).
    bool Reading() const;
    // The file bytes [start, end) of the log shown in the view, and the log's size when read.
    qint64 ShownStart() const;
    qint64 ShownEnd() const;
    qint64 LogSize() const { return size_; }
    // Block sizes, for tests: small ones show the reading on with small logs.
    void SetBlockLimits(const THistoryBlockLimits& limits, qint64 shownBytes);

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
    // Where Find found its match: the date of the conversation it is in.
    QLabel* FindPlace() const { return findPlace_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadFileList();
    int SelectedRow() const;            // -1 with nothing selected
    QString SelectedPath() const;       // empty with nothing selected
    QString SelectedName() const;       // the user name as shown; empty with nothing selected
    bool LoadFile(const QString& path); // false when it cannot be opened (the error is shown)
    void Present();
    TShowColour Show() const; // the log's colours as the view's palette shows them
    // Marks the match once the part of the log that holds it is shown; false while it is not.
    bool MarkAt(const THistoryLogPosition& at);

    void ClearShown();

    // The reading of blocks (see the class comment).
    enum class TWant
    {
        Nothing,
        End,     // the log's last block, into an empty view
        Earlier, // the block before the first shown
        Later,   // the block after the last shown
        Grown,   // the last shown block again, with what was appended to the log
        At,      // a block from a conversation in the middle, into an empty view
    };
    struct TShownBlock
    {
        qint64 start = 0;
        qint64 end = 0;
        int blocks = 0; // of the text document
    };
    void Ask(TWant want);
    void Delivered(THistoryReader::TResult& result);
    void Insert(TWant want, const TRtfDocument& document, qint64 start, qint64 end);
    void DropFirst();
    void DropLast();
    void ReadOnIfNear();
    void LogChanged();
    bool AtEarliest() const;
    bool AtLatest() const;

    void FindOn(); // Find, from the caret back, reading earlier blocks as it goes
    void ShowFindPlace(int position);

    // The whole log, a block at a time, each through a text document of its own as the view
    // would show it: to `each` in order.
    // False, with the error shown, when the log cannot be read.
    bool ForEachBlock(const std::function<void(const TRtfDocument&)>& each);

    THistoryFileListModel* files_;
    QListView* fileList_;
    QTextEdit* historyMemo_;
    QLineEdit* findEdit_;
    THistorySearchForm* searchForm_ = nullptr;
    QLabel* findPlace_;
    std::optional<THistoryLogPosition> mark_; // a match to mark when its part of the log comes
    QString findText_;
    bool pressedOnSelection_ = false;
    bool listing_ = false;

    std::unique_ptr<THistoryReader> reader_;
    QFileSystemWatcher* watcher_;
    THistoryBlockLimits limits_;
    qint64 shownBytes_ = qint64{2} * 1024 * 1024; // of the file, held in the view at most
    quint64 generation_ = 0;
    QString path_; // of the log shown
    qint64 headerEnd_ = -1;
    qint64 size_ = 0;
    qint64 at_ = 0; // the offset ShowLogAt shows
    std::deque<TShownBlock> shown_;
    std::vector<qint64> starts_; // every block start found so far, ascending
    TWant reading_ = TWant::Nothing;
    // Find waits for the block being read: a click while it was read, or its own asking for the
    // block before the first shown, which it searches from the end.
    enum class TFindWait
    {
        Nothing,
        Click,
        Earlier,
    };
    TFindWait finding_ = TFindWait::Nothing;
    bool atBottom_ = false;  // the view was at its end when the log grew
    bool inserting_ = false; // blocks are going into the view or out of it
};

} // namespace vorn
