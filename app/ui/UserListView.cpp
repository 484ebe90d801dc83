/*
 * Draws the roster as a list with presence pictures and turns hovering and keys into tips and
 * signals. A proxy model sits between roster and view, answering the picture roles from the
 * entry's presence and passing other roles through. Rows are the same on both sides of it, so the
 * tip code can index the roster directly.
 */
#include "app/ui/UserListView.h"

#include "app/Roster.h"
#include "config/WireText.h"
#include "images/ui/ImageList.h"
#include "platform/ui/PlainText.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <algorithm>

namespace vorn {

int PresenceImage(TPresence presence)
{
    switch (presence) {
    case TPresence::Offline:
        return kImgOffline;
    case TPresence::Online:
        return kImgOnline;
    case TPresence::Away:
        return kImgAway;
    case TPresence::Dnd:
        return kImgDnd;
    case TPresence::NewMessage:
        return kImgMessage;
    case TPresence::Unknown:
        // Leaves the switch for the shared fallback, which also catches a number outside the enum,
        // since data() casts a plain int.
        break;
    }
    return kImgUnknown;
}

QVariant TRosterViewModel::data(const QModelIndex& index, int role) const
{
    if (role == TRosterModel::ImageIndexRole || role == Qt::DecorationRole) {
        const QVariant presence = QIdentityProxyModel::data(index, TRosterModel::PresenceRole);
        if (!presence.isValid())
            return {};
        const int image = PresenceImage(TPresence(presence.toInt()));
        return role == Qt::DecorationRole ? QVariant(ImageIcon(image)) : QVariant(image);
    }
    return QIdentityProxyModel::data(index, role);
}

// The proxy is owned by the view, but the roster is kept as a bare pointer and must outlive its
// use here.
TUserListView::TUserListView(TRosterModel* roster, QWidget* parent)
    : QListView(parent), roster_(roster)
{
    setObjectName(QStringLiteral("UserList"));
    auto* viewModel = new TRosterViewModel(this);
    viewModel->setSourceModel(roster);
    setModel(viewModel);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Renaming starts with a click on an already selected row or with the platform's edit key.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setIconSize(QSize(16, 16));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QList<int> TUserListView::SelectedRows() const
{
    QList<int> rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    for (const QModelIndex& i : selected)
        rows.append(i.row());
    // The selection model promises no row order, so rows picked as 5, 2 come back as 2, 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TUserListView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    QString tip;
    if (index.isValid()) {
        const TRosterEntry& e = roster_->At(index.row());
        tip = WireToDisplay(UserListInfoTip(e, presenceTip_ ? presenceTip_(e.name) : QByteArray()));
    }
    // Over empty space or with no text, a tip left from another row is taken down. Otherwise the
    // row's rectangle bounds the tip, which goes once the mouse leaves it.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), PlainTextToolTip(tip), viewport(), visualRect(index));
    return true;
}

void TUserListView::keyPressEvent(QKeyEvent* event)
{
    // During a rename these keys must not open or delete an entry, so they go to the base class.
    if (state() != QAbstractItemView::EditingState) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit enterPressed();
            return;
        case Qt::Key_Delete:
            emit deletePressed();
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

} // namespace vorn
