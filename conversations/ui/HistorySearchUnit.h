#pragma once

#include "conversations/HistorySearch.h"
#include "conversations/HistorySearchThread.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace vorn {

class THistorySearchResultsModel;

// "Find in all logs": a window of its own, never modal, that searches every log of the history
// folder on a worker and lists the matches as they come. Choosing a result (a click, or Enter)
// asks for that log at that match. A new search or closing the window stops the one under way;
// the window thread never waits for it.
class THistorySearchForm : public QWidget
{
    Q_OBJECT
public:
    using LogLister = std::function<QList<THistorySearchLog>()>;

    // logs lists the logs to search, in their order, when a search starts.
    THistorySearchForm(LogLister logs, QWidget* parent = nullptr);
    ~THistorySearchForm() override;

    // The text and box as a search would take them; a search starts with FindClick.
    void SetQuery(const QString& text);
    void FindClick();
    void CancelClick();
    bool Searching() const { return search_ != nullptr; }

    QLineEdit* QueryEdit() const { return queryEdit_; }
    QCheckBox* MatchCaseBox() const { return matchCase_; }
    QLabel* ProgressLabel() const { return progress_; }
    QTreeView* ResultsView() const { return results_; }
    const THistorySearchResultsModel& Results() const { return *model_; }

signals:
    void matchChosen(const QString& fileName, const vorn::THistoryLogPosition& at);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeFound();
    void Stop();
    void Choose(const QModelIndex& index);
    void ShowProgress(const THistorySearchBatch& batch);

    LogLister logs_;
    QLineEdit* queryEdit_;
    QCheckBox* matchCase_;
    QPushButton* findButton_;
    QPushButton* cancelButton_;
    QLabel* progress_;
    QTreeView* results_;
    THistorySearchResultsModel* model_;
    std::unique_ptr<THistorySearchThread> search_;
    // Stopped searches, kept until they have noticed it: ending one never waits here.
    std::vector<std::unique_ptr<THistorySearchThread>> stopped_;
    int total_ = 0;
};

} // namespace vorn
