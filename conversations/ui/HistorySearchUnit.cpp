/*
 * Searches the history logs for a text on a worker thread and lists the matches, each drawn with
 * the matching part marked. FindClick starts a THistorySearchThread, which posts a call to
 * TakeFound whenever it has something; TakeFound then moves the new hits into the model and
 * updates the status line. search_ is the running search and is null when there is none. A search
 * that is replaced or cancelled moves to stopped_ until its thread has ended, so the window need
 * not wait for it. A click or Enter on a result goes through Choose, which emits matchChosen.
 */
#include "conversations/ui/HistorySearchUnit.h"

#include "conversations/HistorySearchResults.h"
#include "platform/Synchronize.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/WindowFont.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace vorn {
namespace {

// The line of a result with its match marked: drawn as three pieces of plain text, the match
// bold on the highlight colour, so that nothing in a line is ever read as markup.
class TMatchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The three-piece drawing is for the line column with a start of 0 or more; other cells
        // are painted the usual way.
        const int start = index.data(THistorySearchResultsModel::MatchStartRole).toInt();
        if (index.column() != THistorySearchResultsModel::LineColumn || start < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With its text emptied, the item is drawn by the style as ground, selection and focus
        // only, and the pieces go on top. Left in, the text would be drawn twice.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const int length = index.data(THistorySearchResultsModel::MatchLengthRole).toInt();
        const QRect area =
            style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, -2, 0);
        const bool selected = (opt.state & QStyle::State_Selected) != 0;
        const QColor ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        QFont bold = opt.font;
        bold.setBold(true);
        const QFontMetrics plainMetrics(opt.font);
        const QFontMetrics boldMetrics(bold);

        // The view uses one painter for its cells, so font, pen and clip must be put back. The
        // clip keeps a long line out of the next cell.
        painter->save();
        painter->setClipRect(area);
        int x = area.left();
        // Draws a piece at x and moves x past it. Each piece is measured in the font it is drawn
        // in, as bold text usually has another width.
        const auto draw = [&](const QString& piece, bool match) {
            const QFontMetrics& metrics = match ? boldMetrics : plainMetrics;
            const int width = metrics.horizontalAdvance(piece);
            const QRect box(x, area.top(), width, area.height());
            // A selected row already has the highlight as its ground, so there the match stands
            // out by its bold type alone.
            if (match && !selected)
                painter->fillRect(box, opt.palette.color(QPalette::Highlight).lighter(160));
            painter->setFont(match ? bold : opt.font);
            painter->setPen(ink);
            painter->drawText(box, int(Qt::AlignVCenter | Qt::AlignLeft) | Qt::TextSingleLine,
                              piece);
            x += width;
        };
        // Line separators and tabs of a whisper are shown as blanks on the one line.
        const auto flat = [](QString s) {
            s.replace(QChar::LineSeparator, QLatin1Char(' '));
            s.replace(QLatin1Char('\t'), QLatin1Char(' '));
            return s;
        };
        // For "hello world again" with start 6 and length 5 the pieces are "hello ", "world" and "
        // again".
        draw(flat(text.left(start)), false);
        draw(flat(text.mid(start, length)), true);
        draw(flat(text.mid(start + length)), false);
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem&,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        // The tip gives the whole text of the cell, which the column may cut off. An empty cell
        // hides a tip left over from another one.
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), PlainTextToolTip(text), view);
        return true;
    }
};

} // namespace

// Qt::Window makes this a top-level window even when it has a parent.
THistorySearchForm::THistorySearchForm(LogLister logs, QWidget* parent)
    : QWidget(parent, Qt::Window), logs_(std::move(logs))
{
    setObjectName(QStringLiteral("HistorySearchForm"));
    setWindowTitle(QStringLiteral("Find in all logs"));
    setFont(WindowFont());
    resize(640, 380);

    queryEdit_ = new QLineEdit(this);
    queryEdit_->setObjectName(QStringLiteral("QueryEdit"));
    matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
    matchCase_->setObjectName(QStringLiteral("MatchCaseBox"));
    findButton_ = new QPushButton(QStringLiteral("Find"), this);
    findButton_->setObjectName(QStringLiteral("FindButton"));
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    cancelButton_->setEnabled(false);
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("ProgressLabel"));
    progress_->setTextFormat(Qt::PlainText);

    model_ = new THistorySearchResultsModel(this);
    results_ = new QTreeView(this);
    results_->setObjectName(QStringLiteral("ResultsView"));
    results_->setModel(model_);
    results_->setRootIsDecorated(false);
    // Lets the view take one row's height for the whole list instead of measuring each row, which
    // matters with many results.
    results_->setUniformRowHeights(true);
    results_->setAllColumnsShowFocus(true);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a delegate, so it is made a child of the view to go with
    // it.
    results_->setItemDelegate(new TMatchDelegate(results_));
    results_->header()->setStretchLastSection(true);
    results_->header()->resizeSection(THistorySearchResultsModel::UserColumn, 120);
    // Wide enough for a date and time in the view's font, with 16 pixels to spare.
    results_->header()->resizeSection(
        THistorySearchResultsModel::ConversationColumn,
        results_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + 16);
    // The filter sees Enter before the view does; see eventFilter.
    results_->installEventFilter(this);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Find:"), this));
    row->addWidget(queryEdit_, 1);
    row->addWidget(matchCase_);
    row->addWidget(findButton_);
    row->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(row);
    layout->addWidget(results_, 1);
    layout->addWidget(progress_);

    connect(findButton_, &QPushButton::clicked, this, [this] { FindClick(); });
    connect(queryEdit_, &QLineEdit::returnPressed, this, [this] { FindClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(results_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { Choose(index); });
}

THistorySearchForm::~THistorySearchForm()
{
    // Asked to stop all at once, so that the joins below overlap.
    if (search_)
        search_->Terminate();
    for (const auto& old : stopped_)
        old->Terminate();
}

void THistorySearchForm::SetQuery(const QString& text)
{
    queryEdit_->setText(text);
}

void THistorySearchForm::FindClick()
{
    // A search still running is stopped first, so that its later hits cannot land in the cleared
    // list: TakeFound reads from search_ alone.
    Stop();
    model_->Clear();
    const THistorySearchQuery query{queryEdit_->text(), matchCase_->isChecked()};
    if (query.text.isEmpty()) {
        progress_->setText(QStringLiteral("Type what to find."));
        return;
    }
    // The logs are asked for at each search, so ones written since the last are included. Without
    // a lister the search runs over none.
    QList<THistorySearchLog> logs = logs_ ? logs_() : QList<THistorySearchLog>();
    // Counted before the list is moved into the thread; ShowProgress needs the number until the
    // search ends.
    total_ = int(logs.size());
    // The worker only posts; the window takes what is there when it gets to it.
    const QPointer<THistorySearchForm> self(this);
    search_ = std::make_unique<THistorySearchThread>(std::move(logs), query, [self] {
        // Not a queued Qt call: the thread sanitizer cannot see how Qt passes its functor on.
        Post([self] {
            if (self)
                self->TakeFound();
        });
    });
    cancelButton_->setEnabled(true);
    progress_->setText(QStringLiteral("Searching %1 logs...").arg(total_));
    search_->Resume();
}

void THistorySearchForm::CancelClick()
{
    if (!search_)
        return;
    // What it found up to now stays listed.
    THistorySearchBatch batch = search_->Take();
    // Must come before Stop, which moves search_ away and with it the logs that the hits refer to.
    model_->Append(search_->Logs(), batch.hits);
    // Both flags are set by hand, since the worker has not necessarily reached its end and
    // ShowProgress needs the two together to say "Cancelled".
    batch.finished = true;
    batch.stopped = true;
    Stop();
    ShowProgress(batch);
}

void THistorySearchForm::Stop()
{
    cancelButton_->setEnabled(false);
    if (!search_)
        return;
    // Only asks the thread to end. Waiting for it here would freeze the window, so it is set aside
    // in stopped_.
    search_->Terminate();
    // Taking what it still holds drops it, and lets its last batch tell of its end, when the
    // finished ones go.
    (void)search_->Take();
    // The move leaves search_ null, which is how the other methods know that no search is running.
    stopped_.push_back(std::move(search_));
    std::erase_if(stopped_, [](const auto& old) { return old->IsFinished(); });
}

void THistorySearchForm::TakeFound()
{
    // Stopped searches that have ended are joined at no wait.
    std::erase_if(stopped_, [](const auto& old) { return old->IsFinished(); });
    // A call posted before a cancel can arrive after it, and then there is nothing to list.
    if (!search_)
        return;
    // The call may come from an earlier search that was stopped; it takes whatever the present one
    // has ready, so it does not matter which search posted it.
    const THistorySearchBatch batch = search_->Take();
    model_->Append(search_->Logs(), batch.hits);
    ShowProgress(batch);
    // The search is let go only after Append has used its logs and the last counts are shown.
    if (batch.finished) {
        search_.reset();
        cancelButton_->setEnabled(false);
    }
}

void THistorySearchForm::ShowProgress(const THistorySearchBatch& batch)
{
    // The counts in batch are taken as totals of the search so far; nothing is added up here.
    const QString found = batch.matches == 1 ? QStringLiteral("1 match")
                                             : QStringLiteral("%1 matches").arg(batch.matches);
    QString text;
    // This test comes first, so a batch with stopped set but not finished would still read as
    // searching.
    if (!batch.finished)
        text = QStringLiteral("Searching... %1 of %2 logs, %3")
                   .arg(batch.logsDone)
                   .arg(total_)
                   .arg(found);
    else if (batch.stopped)
        text = QStringLiteral("Cancelled after %1 of %2 logs: %3")
                   .arg(batch.logsDone)
                   .arg(total_)
                   .arg(found);
    else if (batch.matches == 0)
        text = QStringLiteral("No matches in %1 logs.").arg(total_);
    else
        text = QStringLiteral("%1 in %2 logs.").arg(found).arg(total_);
    // With 1200 matches in 30 logs and 1000 of them listed, the text becomes "1200 matches in 30
    // logs. 1000 are listed," followed by the limit for one log.
    if (batch.matches > batch.listed)
        text += QStringLiteral(" %1 are listed, at most %2 of a log.")
                    .arg(batch.listed)
                    .arg(THistorySearchThread::kMaxListedPerLog);
    progress_->setText(text);
}

void THistorySearchForm::Choose(const QModelIndex& index)
{
    // Enter with no current row arrives here as an invalid index.
    if (!index.isValid())
        return;
    // A row with an error stands for a log and not for a match, so there is no place to show.
    const THistorySearchResultsModel::TRow& row = model_->At(index.row());
    if (!row.error.isEmpty())
        return;
    emit matchChosen(row.fileName, row.match.at);
    // The browser shows the match; the keys stay here, for the next result.
    activateWindow();
    results_->setFocus();
}

void THistorySearchForm::closeEvent(QCloseEvent* event)
{
    // Closing cancels as the button does, so no search goes on for a closed window and what was
    // found stays in the list.
    if (search_)
        CancelClick();
    QWidget::closeEvent(event);
}

bool THistorySearchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == results_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and the keypad's Enter are separate keys in Qt. Returning true keeps the key from
        // the view, so the row is chosen once.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Choose(results_->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
