#pragma once

#include "replies/Presence.h"

#include <QIdentityProxyModel>
#include <QListView>
#include <functional>
#include <utility>

namespace vorn {

class TRosterModel;

// The picture index a presence is drawn with.
int PresenceImage(TPresence presence);

// The roster as the list shows it: each entry's presence picture from the image list.
class TRosterViewModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// UserList: names with their presence icons; the other fields show only in the info tip.
class TUserListView : public QListView
{
    Q_OBJECT
public:
    explicit TUserListView(TRosterModel* roster, QWidget* parent = nullptr);

    QList<int> SelectedRows() const; // sorted, display order
    // The info tip's presence part for a name ("online since 14:02"); none without it.
    void SetPresenceTip(std::function<QByteArray(const QByteArray& name)> tip)
    {
        presenceTip_ = std::move(tip);
    }

signals:
    void enterPressed();
    void deletePressed();

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TRosterModel* roster_;
    std::function<QByteArray(const QByteArray& name)> presenceTip_;
};

} // namespace vorn
