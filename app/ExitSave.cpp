/*
 * Collects the roster, the ignore list, the window bounds and the toolbar positions in one
 * batch-mode ini object; the single UpdateFile at the end writes them, so no section reaches the
 * disk ahead of the others.
 */
#include "app/ExitSave.h"

#include "config/ListSection.h"
#include "conversations/IgnoreList.h"
#include "platform/IniFile.h"

namespace vorn {

void SaveExitState(const QString& iniPath, const TExitState& state)
{
    const QByteArray mainForm = QByteArrayLiteral("MainForm");
    TIniFile ini(iniPath, TIniFile::Mode::Batch);
    WriteListSection(ini, "Users", state.users);
    // Tests for the presence of a list, not its length: an empty list is still written.
    if (state.ignored)
        WriteListSection(ini, kIgnoreSection, *state.ignored);
    ini.WriteInteger(mainForm, "Width", state.bounds.width());
    ini.WriteInteger(mainForm, "Height", state.bounds.height());
    ini.WriteInteger(mainForm, "Left", state.bounds.x());
    ini.WriteInteger(mainForm, "Top", state.bounds.y());
    for (const TNamedToolbarPosition& t : state.toolbars)
        WriteToolbarPosition(ini, kToolbarPrefix, t.toolbar, t.position);
    ini.UpdateFile();
}

} // namespace vorn
