#include "app/ui/ToolbarPositions.h"

#include "app/ToolbarLayout.h"
#include "platform/IniFile.h"

#include <QMainWindow>
#include <QToolBar>
#include <algorithm>
#include <map>
#include <vector>

namespace vorn {
namespace {

const QByteArray kTopDock = QByteArrayLiteral("TopDock");
const QByteArray kBottomDock = QByteArrayLiteral("BottomDock");

QByteArray DockName(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::TopToolBarArea:
        return kTopDock;
    case Qt::BottomToolBarArea:
        return kBottomDock;
    default:
        return {};
    }
}

Qt::ToolBarArea DockArea(const QByteArray& name)
{
    if (name == kTopDock)
        return Qt::TopToolBarArea;
    if (name == kBottomDock)
        return Qt::BottomToolBarArea;
    return Qt::NoToolBarArea;
}

QList<QToolBar*> Toolbars(QMainWindow* window)
{
    return window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
}

struct Placement
{
    QToolBar* toolbar;
    Qt::ToolBarArea area;
    int row;
    int pos;
    // Where the toolbar came in its dock before, to keep the order of toolbars that have no
    // saved place and of ties.
    int rank;
};

// Rows of a dock are told apart by their distance from the window's edge: each distinct line
// of toolbars is one row, counted from the window's edge outwards.
int RowOf(QMainWindow* window, QToolBar* tb)
{
    const Qt::ToolBarArea area = window->toolBarArea(tb);
    std::vector<int> lines;
    for (QToolBar* other : Toolbars(window)) {
        if (window->toolBarArea(other) == area)
            lines.push_back(other->y());
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    int row = int(std::lower_bound(lines.begin(), lines.end(), tb->y()) - lines.begin());
    if (area == Qt::BottomToolBarArea)
        row = int(lines.size()) - 1 - row;
    return row;
}

} // namespace

QList<TNamedToolbarPosition> TBToolbarPositions(QMainWindow* window)
{
    QList<TNamedToolbarPosition> toolbars;
    for (QToolBar* tb : Toolbars(window)) {
        const QByteArray dock = DockName(window->toolBarArea(tb));
        if (dock.isEmpty())
            continue; // neither floating nor docked: no section
        TToolbarPosition pos;
        pos.visible = !tb->isHidden();
        pos.dockedTo = dock;
        pos.lastDock = dock;
        pos.dockRow = RowOf(window, tb);
        pos.dockPos = tb->x();
        toolbars.append({tb->objectName().toLatin1(), pos});
    }
    return toolbars;
}

void TBIniLoadPositions(QMainWindow* window, const QString& iniPath, const QByteArray& prefix)
{
    const TIniFile ini(iniPath);
    std::vector<Placement> now;
    std::vector<Placement> wanted;
    std::map<QToolBar*, bool> visibility;
    int rank = 0;
    for (QToolBar* tb : Toolbars(window)) {
        const Placement current{tb, window->toolBarArea(tb), RowOf(window, tb), tb->x(), rank++};
        now.push_back(current);
        Placement target = current;
        if (const auto saved = ReadToolbarPosition(ini, prefix, tb->objectName().toLatin1())) {
            visibility[tb] = saved->visible;
            const Qt::ToolBarArea area = DockArea(saved->dockedTo);
            if (area != Qt::NoToolBarArea) {
                target.area = area;
                target.row = std::max(0, saved->dockRow);
                target.pos = saved->dockPos;
            }
        }
        wanted.push_back(target);
    }
    const auto order = [](const Placement& a, const Placement& b) {
        return std::tie(a.area, a.row, a.pos, a.rank) < std::tie(b.area, b.row, b.pos, b.rank);
    };
    std::sort(now.begin(), now.end(), order);
    std::sort(wanted.begin(), wanted.end(), order);
    const auto sameLayout = [](const Placement& a, const Placement& b) {
        return a.toolbar == b.toolbar && a.area == b.area && a.row == b.row;
    };
    // Adding a toolbar the window already holds moves it without hiding it (removing it first
    // would hide it and show it again), so a toolbar whose visibility means something (pinging)
    // is not toggled by a new layout.
    if (!std::equal(now.begin(), now.end(), wanted.begin(), wanted.end(), sameLayout)) {
        for (const Placement& p : wanted) {
            visibility.try_emplace(p.toolbar, !p.toolbar->isHidden());
            window->removeToolBarBreak(p.toolbar);
        }
        const Placement* previous = nullptr;
        for (const Placement& p : wanted) {
            if (previous && previous->area == p.area && previous->row != p.row)
                window->addToolBarBreak(p.area);
            window->addToolBar(p.area, p.toolbar);
            previous = &p;
        }
    }
    for (const auto& [tb, visible] : visibility)
        tb->setVisible(visible);
}

} // namespace vorn
