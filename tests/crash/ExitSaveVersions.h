#pragma once

#include "app/ExitSave.h"
#include "app/ToolbarLayout.h"

#include <QByteArray>
#include <QList>

namespace vorn::test {

// Version k of what the exit save writes: every part tells its version, so a file that mixes
// two versions, or holds part of one, is seen at once.
inline QByteArray ExitSaveUser(int k, int i)
{
    return 'u' + QByteArray::number(k) + '.' + QByteArray::number(i);
}

inline QList<TNamedToolbarPosition> ToolbarsVersion(int k);

inline TExitState ExitStateVersion(int k)
{
    TExitState s;
    const int users = 300 + (k * 37) % 200;
    for (int i = 0; i < users; ++i)
        s.users.append(ExitSaveUser(k, i));
    s.ignored = QList<QByteArray>{"i" + QByteArray::number(k), "j" + QByteArray::number(k)};
    s.bounds = QRect(k % 1000, k % 700, 100 + k % 50, 200 + k % 90);
    s.toolbars = ToolbarsVersion(k);
    return s;
}

inline QList<TNamedToolbarPosition> ToolbarsVersion(int k)
{
    QList<TNamedToolbarPosition> out;
    for (const char* name : {"MainToolbar", "PingToolbar", "StatusToolbar"}) {
        TToolbarPosition p;
        p.visible = k % 2 == 0;
        p.dockedTo = k % 3 == 0 ? "BottomDock" : "TopDock";
        p.lastDock = p.dockedTo;
        p.dockRow = k % 4;
        p.dockPos = k;
        out.append({name, p});
    }
    return out;
}

} // namespace vorn::test
