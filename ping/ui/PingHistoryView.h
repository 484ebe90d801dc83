#pragma once

#include <QAbstractItemView>

class QAction;

namespace vorn {

// A read-only list of one-line rows of equal height, for a list that only ever grows: a row's
// place follows from its number, so appending and drawing cost the same at a million rows as
// at ten, and only the rows in sight are turned into text. It follows the newest row while it
// is scrolled to the bottom. Rows can be selected and copied; the selection stays visible when
// the view loses the focus.
class TPingHistoryView : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit TPingHistoryView(QWidget* parent = nullptr);

    int RowHeight() const { return rowHeight_; }
    int TopRow() const;
    bool AtBottom() const;
    QString SelectedText() const; // the selected rows in order, one per line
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
    int VisibleRows() const;
    int RowAt(int y) const; // may be past the last row
    void UpdateRowHeight();
    void CopySelection() const;

    QAction* copyAction_;
    int rowHeight_ = 16;
    bool followTail_ = true;
};

} // namespace vorn
