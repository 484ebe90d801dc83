#pragma once

#include <QByteArray>

namespace vorn {

// Which server the gateway speaks to. The classic gateway echoes every command line and greets
// a login of its own kind; PvPGN's bnetd takes a class byte, prompts for the account, never
// echoes, and words its replies in its own way.
enum class TDialect
{
    Classic,
    Pvpgn
};

// The [Settings] Dialect key: "pvpgn" (in any letter case) or, for anything else or nothing,
// classic.
TDialect DialectFromSetting(const QByteArray& value);
QByteArray DialectSetting(TDialect dialect);

} // namespace vorn
