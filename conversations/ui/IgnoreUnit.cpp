/*
 * Builds the window that shows and edits the ignored names, and carries them to and from the ini
 * file. The names live in a list model, which the window either makes itself or borrows; the tree
 * view displays that model and the two button handlers change it directly. Typed text is kept in
 * wire form beside the edit, ready for the add handler. Edits stay in the model until Save writes
 * them out.
 */
#include "conversations/ui/IgnoreUnit.h"

#include "config/ListSection.h"
#include "config/WireText.h"
#include "images/ui/ImageList.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace vorn {
namespace {}

TIgnoreForm::TIgnoreForm(QWidget* parent) : TIgnoreForm(nullptr, parent) {}

// A borrowed list leaves ownList_ null, so destroying the window does not delete it. ownList_ is
// declared before list_ and so is initialised first, which lets list_ take its pointer here.
TIgnoreForm::TIgnoreForm(TIgnoreListModel* list, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ownList_(list == nullptr ? std::make_unique<TIgnoreListModel>() : nullptr),
      list_(list == nullptr ? ownList_.get() : list)
{
    setObjectName(QStringLiteral("IgnoreForm"));
    setWindowTitle(QStringLiteral("Ignore list"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(221, 339);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("Toolbar"));
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* label = new QLabel(QStringLiteral("Add: "), toolbar);
    label->setObjectName(QStringLiteral("TBXLabelItem1"));
    toolbar->addWidget(label);
    addEdit_ = new QLineEdit(toolbar);
    addEdit_->setObjectName(QStringLiteral("AddEdit"));
    addEdit_->setFixedWidth(100);
    toolbar->addWidget(addEdit_);
    QAction* add = toolbar->addAction(ImageIcon(kImgAdd), QStringLiteral("Add "));
    add->setObjectName(QStringLiteral("AddButton"));
    add->setToolTip(QStringLiteral("Add"));
    toolbar->addSeparator();
    QAction* del = toolbar->addAction(ImageIcon(kImgDelete), QStringLiteral("Delete "));
    del->setObjectName(QStringLiteral("DeleteButton"));
    del->setToolTip(QStringLiteral("Delete"));

    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("IgnoreList"));
    view_->setModel(list_);
    view_->setHeaderHidden(true);
    view_->setRootIsDecorated(false);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setUniformRowHeights(true);
    // A stretched last section would override the column width that eventFilter sets.
    view_->header()->setStretchLastSection(false);
    view_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    // The left and right margins make up the 16 pixels added to the toolbar's width hint below.
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(view_);
    // Wide enough that Add and Delete show on the toolbar itself, in the fonts at hand.
    resize(std::max(width(), toolbar->sizeHint().width() + 16), height());
    // rect() is in the window's own coordinates, so the subtraction gives the top-left corner that
    // centres it; this has to follow the final resize.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // textChanged also fires when code sets the text, so addText_ follows the edit either way.
    connect(addEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { addText_ = WireFromDisplay(text); });
    connect(add, &QAction::triggered, this, [this] { AddButtonClick(); });
    connect(addEdit_, &QLineEdit::returnPressed, this, [this] { AddButtonClick(); });
    connect(del, &QAction::triggered, this, [this] { DeleteButtonClick(); });
}

void TIgnoreForm::FormCreate(const TIniFile& ini)
{
    LoadIgnoreList(*list_, ini);
}

void TIgnoreForm::Save(TIniFile& ini) const
{
    WriteListSection(ini, kIgnoreSection, list_->Names());
}

void TIgnoreForm::AddButtonClick()
{
    if (!addText_.isEmpty())
        list_->Append(addText_);
}

void TIgnoreForm::DeleteButtonClick()
{
    // Row numbers are copied out first, because removing rows invalidates the model indexes of the
    // selection.
    QList<int> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows())
        rows.append(i.row());
    list_->Remove(rows);
}

bool TIgnoreForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_) {
        // The column stays 25 pixels narrower than the view, 175 for a view of 200, and stops at 0
        // for very narrow ones. The event is not consumed, so the view still handles its resize.
        if (event->type() == QEvent::Resize)
            view_->setColumnWidth(0, std::max(0, view_->width() - 25));
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Returning true keeps the key from the tree view. The filter sits on the view alone,
            // so Escape typed in the edit does not come through here.
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
