/*
 * Shows the listed conversations of TChatWindows as a menu, whose title and visibility follow
 * listChanged while its items are made afresh each time it is about to show.
 */
#include "conversations/ui/ConversationsMenu.h"

#include "config/WireText.h"
#include "conversations/ui/ChatWindows.h"

namespace vorn {

TConversationsMenu::TConversationsMenu(TChatWindows& windows, QWidget* parent)
    : QMenu(parent), windows_(windows)
{
    setObjectName(QStringLiteral("NewConversationsMenu"));
    connect(&windows_, &TChatWindows::listChanged, this, [this] { ShowCount(); });
    connect(this, &QMenu::aboutToShow, this, [this] { Fill(); });
    ShowCount();
}

void TConversationsMenu::ShowCount()
{
    // Leaves the items alone, because choosing one can lead here through Open and listChanged
    // while that item's own signal is still running.
    const int count = windows_.ListedCount();
    setTitle(QStringLiteral("New conversations (%1)").arg(count));
    menuAction()->setVisible(count > 0);
}

void TConversationsMenu::Fill()
{
    clear();
    for (const TConversation* c : windows_.Listed(kItems)) {
        // A name is no mnemonic.
        QString name = WireToDisplay(c->user);
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = addAction(name + QStringLiteral(" (%1)").arg(c->Whispers()));
        // A copy, since Open takes the conversation out of the registry and c points into it.
        const QByteArray user = c->user;
        connect(item, &QAction::triggered, this, [this, user] {
            TChatForm* w = windows_.Open(user);
            w->show();
            w->raise();
            w->activateWindow();
        });
    }
    // With 205 listed, 200 get items and the last line says 5 more.
    const int more = windows_.ListedCount() - kItems;
    if (more > 0)
        addAction(QStringLiteral("… and %1 more").arg(more))->setEnabled(false);
}

} // namespace vorn
