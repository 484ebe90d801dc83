#pragma once

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <utility>
#include <vector>

class QAction;
class QTimer;

namespace vorn {

// A read-only list of one-line rows of equal height, for a list that only ever grows: a row's
// place follows from its number, so appending and drawing cost the same at a million rows as
// at ten, and only the rows in sight are turned into text. It follows the newest row while it
// is scrolled to the bottom. Rows can be selected and copied; the selection stays visible when
// the view loses the focus.
//
// Rows that come in while the view was laid out less than kLayoutIntervalMs ago are laid out
// and drawn together when that time is up: a burst of thousands of lines a second costs a few
// repaints a second instead of one per line, and a line after a quiet spell shows at once.
class TRowListView : public QAbstractItemView
{
    Q_OBJECT
public:
    static constexpr int kLayoutIntervalMs = 25;

    explicit TRowListView(QWidget* parent = nullptr);

    int RowHeight() const { return rowHeight_; }
    int TopRow() const;
    bool AtBottom() const;
    // Ascending, each range whole and apart from the next.
    std::vector<std::pair<int, int>> SelectedRanges() const;
    QString SelectedText() const; // the selected rows in order, one per line
    void CopySelection() const;
    QAction* CopyAction() const { return copyAction_; }
    // Rows have come in that are not laid out yet.
    bool LayoutPending() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void keyboardSearch(const QString& search) override;

protected:
    // What a row copies as: its display text unless a view knows better.
    virtual QString RowText(int row) const;
    // Pixels added to the font's height for a row.
    void SetRowPadding(int pixels);

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int RowCount() const;
    int VisibleRows() const;
    int RowAt(int y) const; // may be past the last row
    void UpdateRowHeight();

    QAction* copyAction_;
    QTimer* layoutTimer_;
    QElapsedTimer sinceLayout_;
    // The rows the last layout knew of: a row that came in since is not drawn yet, or it would
    // show cut off below the last whole row before the view follows it.
    int laidOutRows_ = 0;
    int rowHeight_ = 16;
    bool followTail_ = true;
    int rowPadding_ = 0;
};

} // namespace vorn
