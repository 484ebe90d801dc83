#pragma once

#include <QAbstractItemView>
#include <utility>
#include <vector>

class QAction;

namespace vorn {

class TConsoleLogModel;

// LogMemo: the console log, one row per received line in its colour, scrolled a row at a time.
// A row's place follows from its number alone, so a log that is never trimmed costs nothing
// per row here: appending a line and drawing cost the same at a million rows as at ten.
// (QListView lays out every row again for each row inserted.) It follows the newest line
// while it is scrolled to the bottom.
class TConsoleLogView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit TConsoleLogView(TConsoleLogModel* log, QWidget* parent = nullptr);

    int RowHeight() const { return rowHeight_; }
    int TopRow() const;
    bool AtBottom() const;
    // Ascending, each range whole and apart from the next.
    std::vector<std::pair<int, int>> SelectedRanges() const;
    QString SelectedText() const; // the selected rows, whole, one per line
    void CopySelection() const;
    QAction* CopyAction() const { return copyAction_; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void keyboardSearch(const QString& search) override;

protected:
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
    int VisibleRows() const; // rows that fit whole
    int RowAt(int y) const;  // may be past the last row
    void UpdateRowHeight();

    TConsoleLogModel* log_;
    QAction* copyAction_;
    int rowHeight_ = 16;
    bool followTail_ = true;
};

} // namespace vorn
