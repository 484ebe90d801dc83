#include "gateway/ui/ConsoleLogView.h"

#include "gateway/ConsoleLog.h"
#include "platform/ui/PlainText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <climits>

namespace vorn {
namespace {

// A row never breaks: a tab inside a received line shows as a space, line breaks and the
// other controls as their control pictures (a box in a font without them), so a NUL is seen.
QString Visible(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
        else if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
    }
    return text;
}

// Draws a row in its line's colour; a line cut off at the view's edge shows whole in a tip.
class TConsoleLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = Visible(index.data(Qt::DisplayRole).toString());
        if (option.fontMetrics.horizontalAdvance(text) < option.rect.width() - 8) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), PlainTextToolTip(text), view, option.rect);
        return true;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The row itself, not the delegate's display text, which has turned line feeds into
        // line separators.
        option->text = Visible(index.data(Qt::DisplayRole).toString());
        const auto rgb = QRgb(index.data(TConsoleLogModel::ColourRole).toUInt());
        option->palette.setColor(QPalette::Text, QColor::fromRgb(rgb));
    }
};

} // namespace

TConsoleLogView::TConsoleLogView(TConsoleLogModel* log, QWidget* parent)
    : QAbstractItemView(parent), log_(log)
{
    setItemDelegate(new TConsoleLineDelegate(this));
    setModel(log_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setAutoScroll(true);

    QPalette p = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Base, p.color(g, QPalette::Button));
    // The selection stays visible when the log loses focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);

    copyAction_ = new QAction(QStringLiteral("Copy"), this);
    copyAction_->setObjectName(QStringLiteral("CopyAction"));
    copyAction_->setShortcut(QKeySequence::Copy);
    connect(copyAction_, &QAction::triggered, this, [this] { CopySelection(); });

    QScrollBar* bar = verticalScrollBar();
    // The range grows with every line; a view that was at the bottom stays there, one the
    // person scrolled up stays where it was.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (followTail_)
            bar->setValue(max);
    });
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { followTail_ = value >= bar->maximum(); });

    UpdateRowHeight();
}

int TConsoleLogView::RowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int TConsoleLogView::TopRow() const
{
    return verticalScrollBar()->value();
}

bool TConsoleLogView::AtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

int TConsoleLogView::VisibleRows() const
{
    return std::max(1, viewport()->height() / rowHeight_);
}

int TConsoleLogView::RowAt(int y) const
{
    const int rows = y >= 0 ? y / rowHeight_ : -((-y + rowHeight_ - 1) / rowHeight_);
    return TopRow() + rows;
}

void TConsoleLogView::UpdateRowHeight()
{
    rowHeight_ = std::max(1, fontMetrics().height() + 2);
    updateGeometries();
    viewport()->update();
}

QRect TConsoleLogView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex())
        return {};
    // Rows off the screen too: keyboard selection measures from the anchor row's centre.
    const qint64 y = qint64(index.row() - TopRow()) * rowHeight_;
    const qint64 limit = INT_MAX / 4;
    return {0, int(std::clamp(y, -limit, limit)), viewport()->width(), rowHeight_};
}

void TConsoleLogView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int visible = VisibleRows();
    int top = TopRow();
    switch (hint) {
    case EnsureVisible:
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
    verticalScrollBar()->setValue(top);
}

QModelIndex TConsoleLogView::indexAt(const QPoint& point) const
{
    const int row = RowAt(point.y());
    if (point.y() < 0 || row >= RowCount())
        return {};
    return model()->index(row, 0, rootIndex());
}

void TConsoleLogView::keyboardSearch(const QString&)
{
    // Searching by typed letters would turn every row of the log into text.
}

QModelIndex TConsoleLogView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = RowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    int row = current.row();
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

int TConsoleLogView::horizontalOffset() const
{
    return 0;
}

int TConsoleLogView::verticalOffset() const
{
    return int(std::min<qint64>(qint64(TopRow()) * rowHeight_, INT_MAX / 2));
}

bool TConsoleLogView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void TConsoleLogView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect r = rect.normalized();
    const int rows = RowCount();
    const int first = std::max(0, RowAt(r.top()));
    const int last = std::min(rows - 1, RowAt(r.bottom()));
    QItemSelection selection;
    if (first <= last)
        selection.select(model()->index(first, 0, rootIndex()),
                         model()->index(last, 0, rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion TConsoleLogView::visualRegionForSelection(const QItemSelection& selection) const
{
    const int top = TopRow();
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

void TConsoleLogView::updateGeometries()
{
    const int visible = VisibleRows();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(visible);
    bar->setRange(0, std::max(0, RowCount() - visible));
    QAbstractItemView::updateGeometries();
}

void TConsoleLogView::rowsInserted(const QModelIndex& parent, int, int)
{
    // One geometry update when the event loop comes round, however many lines came in
    // meanwhile. (The base would only restart a fetch-more timer, once per row: the log
    // fetches nothing.)
    if (parent == rootIndex())
        scheduleDelayedItemsLayout();
}

void TConsoleLogView::scrollContentsBy(int, int dy)
{
    viewport()->scroll(0, dy * rowHeight_);
}

void TConsoleLogView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex current = currentIndex();
    const bool focus = hasFocus() || viewport()->hasFocus();
    const int top = TopRow();
    const int first = std::max(0, RowAt(event->rect().top()));
    const int last = std::min(RowCount() - 1, RowAt(event->rect().bottom()));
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

void TConsoleLogView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void TConsoleLogView::changeEvent(QEvent* event)
{
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateRowHeight();
}

std::vector<std::pair<int, int>> TConsoleLogView::SelectedRanges() const
{
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        ranges.emplace_back(r.top(), r.bottom());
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

QString TConsoleLogView::SelectedText() const
{
    QString text;
    bool first = true;
    for (const auto& [from, to] : SelectedRanges()) {
        for (int row = from; row <= to; ++row) {
            if (!first)
                text += QLatin1Char('\n');
            first = false;
            text += log_->Text(row);
        }
    }
    return text;
}

void TConsoleLogView::CopySelection() const
{
    if (selectionModel()->hasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

void TConsoleLogView::keyPressEvent(QKeyEvent* event)
{
    // The item view's own copy takes only the current row.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void TConsoleLogView::contextMenuEvent(QContextMenuEvent* event)
{
    copyAction_->setEnabled(selectionModel()->hasSelection());
    QMenu menu(this);
    menu.addAction(copyAction_);
    menu.exec(event->globalPos());
}

} // namespace vorn
