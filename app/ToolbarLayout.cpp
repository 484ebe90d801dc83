/*
 * Stores one toolbar's position in an ini section of its own and reads it back. Writer and reader
 * have the key names and the Rev number in common, so a key changed in one must change in the
 * other.
 */
#include "app/ToolbarLayout.h"

#include "platform/IniFile.h"

namespace vorn {

void WriteToolbarPosition(TIniFile& ini, const QByteArray& prefix, const QByteArray& toolbar,
                          const TToolbarPosition& pos)
{
    const QByteArray section = prefix + toolbar;
    // Clears keys left by an earlier write that the lines below do not set.
    ini.EraseSection(section);
    ini.WriteInteger(section, "Rev", kToolbarLayoutRev);
    ini.WriteBool(section, "Visible", pos.visible);
    ini.WriteString(section, "DockedTo", pos.dockedTo);
    ini.WriteString(section, "LastDock", pos.lastDock);
    ini.WriteInteger(section, "DockRow", pos.dockRow);
    ini.WriteInteger(section, "DockPos", pos.dockPos);
    ini.WriteInteger(section, "FloatLeft", pos.floatLeft);
    ini.WriteInteger(section, "FloatTop", pos.floatTop);
    ini.WriteInteger(section, "FloatRightX", pos.floatRightX);
}

std::optional<TToolbarPosition> ReadToolbarPosition(const TIniFile& ini, const QByteArray& prefix,
                                                    const QByteArray& toolbar)
{
    const QByteArray section = prefix + toolbar;
    // A missing section reads as Rev 0, which also differs from 2000, so one test covers both
    // cases; the defaults below serve single missing keys.
    if (ini.ReadInteger(section, "Rev", 0) != kToolbarLayoutRev)
        return std::nullopt;
    TToolbarPosition pos;
    pos.visible = ini.ReadBool(section, "Visible", true);
    pos.dockedTo = ini.ReadString(section, "DockedTo", QByteArray());
    pos.lastDock = ini.ReadString(section, "LastDock", QByteArray());
    pos.dockRow = ini.ReadInteger(section, "DockRow", 0);
    pos.dockPos = ini.ReadInteger(section, "DockPos", 0);
    pos.floatLeft = ini.ReadInteger(section, "FloatLeft", 0);
    pos.floatTop = ini.ReadInteger(section, "FloatTop", 0);
    pos.floatRightX = ini.ReadInteger(section, "FloatRightX", 0);
    return pos;
}

} // namespace vorn
