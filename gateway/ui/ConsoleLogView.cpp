#include "gateway/ui/ConsoleLogView.h"

#include "gateway/ConsoleLog.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/ShownColour.h"

#include <QHash>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <utility>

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
        const auto rgb = std::uint32_t(index.data(TConsoleLogModel::ColourRole).toUInt());
        option->palette.setColor(QPalette::Text, Shown(rgb, option->palette));
    }

private:
    // Worked out once per kind of line and palette, not for every row at every repaint.
    QColor Shown(std::uint32_t rgb, const QPalette& view) const
    {
        const std::pair key(view.cacheKey(), view.currentColorGroup());
        if (key != paletteKey_) {
            shown_.clear();
            paletteKey_ = key;
        }
        auto it = shown_.constFind(rgb);
        if (it == shown_.constEnd())
            it = shown_.insert(rgb, ConsoleLineColour(rgb, view));
        return *it;
    }

    mutable std::pair<qint64, QPalette::ColorGroup> paletteKey_{-1, QPalette::Active};
    mutable QHash<std::uint32_t, QColor> shown_;
};

} // namespace

QColor ConsoleLineColour(std::uint32_t rgb, const QPalette& view)
{
    // A line of no kind of its own is ordinary text: on a dark ground white, not a grey that
    // would be taken for the grey of the server's notices.
    if (rgb == ConsoleRgb(TConsoleColour::Black))
        return ShownColour(view.color(QPalette::Text), view, QPalette::Base);
    return ShownColour(QColor::fromRgb(QRgb(rgb)), view, QPalette::Base);
}

TConsoleLogView::TConsoleLogView(TConsoleLogModel* log, QWidget* parent)
    : TRowListView(parent), log_(log)
{
    setItemDelegate(new TConsoleLineDelegate(this));
    SetRowPadding(2);
    setModel(log_);
}

QString TConsoleLogView::RowText(int row) const
{
    // The whole line: a row shows only the beginning of a very long one.
    return log_->Text(row);
}

} // namespace vorn
