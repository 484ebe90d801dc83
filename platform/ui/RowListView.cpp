/*
 * Shows a model's rows as a list of equal height in which the vertical scroll bar counts rows, not
 * pixels. Positions are therefore computed from the top row and the row height, and painting
 * touches just the rows in view, however long the model. Inserted rows start a timer instead of a
 * layout, so a burst of them costs one layout; updateGeometries then sets the new scroll range.
 * While the bar stands at its end, a change of range carries it to the new end. Copying collects
 * the selected rows in model order.
 */
#include "platform/ui/RowListView.h"

#include "platform/ui/ShownColour.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace vorn {

TRowListView::TRowListView(QWidget* parent) : QAbstractItemView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setAutoScroll(true);

    // Rows lie on the button colour, and the selection keeps its active colours when the view
    // loses the focus.
    FollowPalette(*this, [](QPalette& p) {
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(g, QPalette::Base, p.color(g, QPalette::Button));
        p.setColor(QPalette::Inactive, QPalette::Highlight,
                   p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   p.color(QPalette::Active, QPalette::HighlightedText));
    });

    copyAction_ = new QAction(QStringLiteral("Copy"), this);
    copyAction_->setObjectName(QStringLiteral("CopyAction"));
    copyAction_->setShortcut(QKeySequence::Copy);
    connect(copyAction_, &QAction::triggered, this, [this] { CopySelection(); });

    layoutTimer_ = new QTimer(this);
    layoutTimer_->setSingleShot(true);
    connect(layoutTimer_, &QTimer::timeout, this, [this] { doItemsLayout(); });

    QScrollBar* bar = verticalScrollBar();
    // At value 90 of 90, ten more rows raise the maximum to 100 and the view moves there. A reader
    // who had scrolled up to 50 stays at 50.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (followTail_)
            bar->setValue(max);
    });
    // Scrolling away from the end stops the following, and coming back to it starts it again.
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { followTail_ = value >= bar->maximum(); });

    UpdateRowHeight();
}

int TRowListView::RowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int TRowListView::TopRow() const
{
    return verticalScrollBar()->value();
}

bool TRowListView::AtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

// Counts whole rows: 105 pixels at 20 a row give 5. The least value of 1 keeps the page step and
// scroll range usable in a tiny view.
int TRowListView::VisibleRows() const
{
    return std::max(1, viewport()->height() / rowHeight_);
}

int TRowListView::RowAt(int y) const
{
    // Rounds down for negative y as well, where plain division would round towards zero. At 20
    // pixels a row, y = -1 and -20 give -1, and y = -21 gives -2.
    const int rows = y >= 0 ? y / rowHeight_ : -((-y + rowHeight_ - 1) / rowHeight_);
    return TopRow() + rows;
}

void TRowListView::UpdateRowHeight()
{
    // At least 1, because VisibleRows and RowAt divide by it.
    rowHeight_ = std::max(1, fontMetrics().height() + rowPadding_);
    updateGeometries();
    viewport()->update();
}

QRect TRowListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    // Computed in 64 bits, since a row number times the height can exceed an int. Rows clamped
    // here lie far outside the view, and the limit leaves room for adding to the result.
    const qint64 y = qint64(index.row() - TopRow()) * rowHeight_;
    const qint64 limit = INT_MAX / 4;
    return {0, int(std::clamp(y, -limit, limit)), viewport()->width(), rowHeight_};
}

void TRowListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int visible = VisibleRows();
    int top = TopRow();
    switch (hint) {
    case EnsureVisible:
        // Moves as little as possible. With top 10 and 5 rows visible, row 7 gives top 7, row 12
        // changes nothing and row 17 gives top 13.
        if (row < top)
            top = row;
        else if (row >= top + visible)
            top = row - visible + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - visible + 1;
        break;
    case PositionAtCenter:
        top = row - visible / 2;
        break;
    }
    // The bar limits the value to its range, so a top before the first row or past the last page
    // needs no check.
    verticalScrollBar()->setValue(top);
}

QModelIndex TRowListView::indexAt(const QPoint& point) const
{
    const int row = RowAt(point.y());
    // Above the view RowAt would name a row scrolled out of sight. With no model RowCount is 0, so
    // this returns before the model is used.
    if (point.y() < 0 || row >= RowCount())
        return {};
    return model()->index(row, 0, rootIndex());
}

void TRowListView::keyboardSearch(const QString&)
{
    // Searching by typed letters would turn every row into text.
}

QModelIndex TRowListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = RowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    int row = current.row();
    // One row less than the view holds, so a row stays in sight from page to page.
    const int page = std::max(1, VisibleRows() - 1);
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        return current;
    }
    return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int TRowListView::horizontalOffset() const
{
    return 0;
}

int TRowListView::verticalOffset() const
{
    // Capped rather than overflowing when a long list is turned into pixels.
    return int(std::min<qint64>(qint64(TopRow()) * rowHeight_, INT_MAX / 2));
}

bool TRowListView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void TRowListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect r = rect.normalized();
    // A drag can leave the view at either end, so the rows are cut to those that exist. An empty
    // selection is still passed on, because the command may ask to clear the old one.
    const int first = std::max(0, RowAt(r.top()));
    const int last = std::min(RowCount() - 1, RowAt(r.bottom()));
    QItemSelection selection;
    if (first <= last)
        selection.select(model()->index(first, 0, rootIndex()),
                         model()->index(last, 0, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion TRowListView::visualRegionForSelection(const QItemSelection& selection) const
{
    const int top = TopRow();
    // One past the whole rows, to include a row cut off at the bottom edge.
    const int bottom = top + VisibleRows();
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * rowHeight_, viewport()->width(),
                            (last - first + 1) * rowHeight_);
    }
    return region;
}

bool TRowListView::LayoutPending() const
{
    return layoutTimer_->isActive();
}

// Each layout passes here, so this is where a pending timer is dropped and the row count that
// paintEvent may draw is recorded.
void TRowListView::updateGeometries()
{
    layoutTimer_->stop();
    sinceLayout_.start();
    laidOutRows_ = RowCount();
    const int visible = VisibleRows();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(visible);
    // The maximum is the top row of the last page: 100 rows with 5 visible give 95, showing rows
    // 95 to 99.
    bar->setRange(0, std::max(0, RowCount() - visible));
    QAbstractItemView::updateGeometries();
}

void TRowListView::rowsInserted(const QModelIndex& parent, int, int)
{
    if (parent != rootIndex())
        return;
    if (layoutTimer_->isActive())
        return;
    // Waits for what is left of the interval since the last layout, or not at all if it has
    // passed. Rows that arrive while the timer runs are covered by that same layout.
    const qint64 since = sinceLayout_.isValid() ? sinceLayout_.elapsed() : kLayoutIntervalMs;
    layoutTimer_->start(int(std::clamp<qint64>(kLayoutIntervalMs - since, 0, kLayoutIntervalMs)));
}

void TRowListView::scrollContentsBy(int, int)
{
    // Drawn anew rather than moved: the rows need not fill the view to a whole row, and moving
    // would leave the strip below the last whole row as it was.
    viewport()->update();
}

void TRowListView::paintEvent(QPaintEvent* event)
{
    if (!model())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex current = currentIndex();
    const bool focus = hasFocus() || viewport()->hasFocus();
    const int top = TopRow();
    const int first = std::max(0, RowAt(event->rect().top()));
    // Inserted rows wait for their layout, and rows already removed from the model are not asked
    // for. With top 10 and 20 pixels a row, a strip from y = 0 to 59 paints rows 10 to 12.
    const int last = std::min({RowCount(), laidOutRows_, RowAt(event->rect().bottom()) + 1}) - 1;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem option = base;
        option.rect = QRect(0, (row - top) * rowHeight_, viewport()->width(), rowHeight_);
        if (selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void TRowListView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void TRowListView::changeEvent(QEvent* event)
{
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateRowHeight();
}

std::vector<std::pair<int, int>> TRowListView::SelectedRanges() const
{
    std::vector<std::pair<int, int>> ranges;
    if (!selectionModel())
        return ranges;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        ranges.emplace_back(r.top(), r.bottom());
    // The selection keeps its ranges in no useful order. Sorted, touching or overlapping ones are
    // joined so that no row is copied twice: (8,9), (1,2), (3,5) become (1,5), (8,9).
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

// Needs a model; SelectedText checks for one before calling it.
QString TRowListView::RowText(int row) const
{
    return model()->index(row, 0, rootIndex()).data().toString();
}

void TRowListView::SetRowPadding(int pixels)
{
    rowPadding_ = pixels;
    UpdateRowHeight();
}

QString TRowListView::SelectedText() const
{
    if (!model())
        return {};
    QStringList rows;
    for (const auto& [from, to] : SelectedRanges()) {
        for (int row = from; row <= to; ++row)
            rows.append(RowText(row));
    }
    return rows.join(QLatin1Char('\n'));
}

void TRowListView::CopySelection() const
{
    // With nothing selected the clipboard keeps what it had.
    if (selectionModel() && selectionModel()->hasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void TRowListView::keyPressEvent(QKeyEvent* event)
{
    // The item view's own copy takes only the current row.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void TRowListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Set afresh at each opening, as the action outlives the menu: it belongs to the view, and the
    // menu just shows it.
    copyAction_->setEnabled(selectionModel() && selectionModel()->hasSelection());
    QMenu menu(this);
    menu.addAction(copyAction_);
    menu.exec(event->globalPos());
}

} // namespace vorn
