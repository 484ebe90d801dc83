/*
 * Gives each queried user's statistics replies a window of their own. CommandLeft records whom an
 * outgoing query was about, and ShowStats drops lines for names not on that list, so the command
 * must be noted before its reply arrives. Both derive the same window name, which is the key for
 * the list and the window table.
 */
#include "app/ui/StatsWindows.h"

#include "app/Names.h"
#include "config/WireText.h"
#include "formats/CodePage.h"
#include "platform/ui/PlainText.h"
#include "replies/Stats.h"
#include "replies/ui/StatsUnit.h"

namespace vorn {

TStatsWindows::~TStatsWindows()
{
    // The loop runs over a copy, so a removal set off by a delete would touch only the emptied
    // table.
    const auto windows = windows_;
    windows_.clear();
    for (const QPointer<TStatsForm>& w : windows)
        delete w.data();
}

TStatsForm* TStatsWindows::Find(const QByteArray& windowName) const
{
    return windows_.value(windowName).data();
}

void TStatsWindows::CommandLeft(const QByteArray& command)
{
    if (!command.startsWith("/stats "))
        return;
    // The prefix is 7 characters long, so "/stats Bob" hands on "Bob".
    const QByteArray name = StatsWindowName(StatsUser(command.mid(7)));
    // Removing first keeps names unique and makes a repeated query the newest; a 65th name pushes
    // out the oldest.
    asked_.removeOne(name);
    asked_.append(name);
    if (asked_.size() > kAskedBound)
        asked_.removeFirst();
}

void TStatsWindows::ShowStats(const QByteArray& line, TReplyContext& context, TDialect dialect)
{
    const TStatsLine out = InterpretStatsLine(line, context.argument, dialect);
    const QByteArray name = StatsWindowName(out.user);
    if (!asked_.contains(name))
        return;
    TStatsForm* form = Find(name);
    if (form == nullptr) {
        form = new TStatsForm;
        form->setObjectName(ToDisplay(name)); // a name for the program, not for people
        form->setWindowTitle(
            PlainWindowTitle(QStringLiteral("Statistics: ") + WireToDisplay(out.user)));
        // Gone from the table at the close itself: the deletion comes later, and a reply
        // arriving in between opens a new window.
        QObject::connect(form, &TStatsForm::closed, form, [this, name] { windows_.remove(name); });
        windows_.insert(name, form);
        form->show();
    }
    if (out.heading)
        form->AppendHeading(WireToDisplay(*out.heading));
    context.argument = out.argument;
    if (out.text)
        form->AppendReply(WireToDisplay(*out.text));
}

} // namespace vorn
