#pragma once

#include "config/Dialect.h"
#include "gateway/LoginState.h"
#include "gateway/Routing.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace vorn {

// What the gateway's workers need of the windows and the roster. Every call runs on the window
// thread (the workers hand them over and wait).
class IGatewayClient
{
public:
    virtual ~IGatewayClient() = default;

    // Sets the status button and the status tip from the login state.
    virtual void ShowLoginState() = 0;
    // The login state the status display shows now (ShowLoginState leaves it for a state it
    // has no look for): the disconnect asks for away or do-not-disturb again by it.
    virtual LoginState ShownLoginState() const = 0;
    // The roster's names in display order, leaving out entries with the new-message mark.
    virtual QList<QByteArray> NamesToPoll() const = 0;
    // Every roster name, in display order: a PvPGN server is asked to watch them.
    virtual QList<QByteArray> NamesToWatch() const = 0;
    // Every roster entry back to "unknown".
    virtual void ResetRosterEntries() = 0;
    virtual void LogReceivedLine(const QByteArray& line) = 0;
    // The reply interpreters, in the dialect of the connection the line came on. They may change
    // the reply context.
    virtual void InterpretWhois(const QByteArray& line, TReplyContext& context,
                                TDialect dialect) = 0;
    virtual void ShowStats(const QByteArray& line, TReplyContext& context, TDialect dialect) = 0;
    virtual void ShowWhisper(const QByteArray& line) = 0;
    // A PvPGN server's news of a watched user.
    virtual void ShowWatchNotice(const QByteArray& line) = 0;
    // When the next connection attempt comes, while one waits; none once it has begun.
    virtual void ShowNextTry(const std::optional<QDateTime>& at) = 0;
    // An error box ("Error" caption, error icon); returns when the person has dismissed it.
    virtual void ShowError(const QString& text) = 0;
};

} // namespace vorn
