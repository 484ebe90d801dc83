#pragma once

#include "conversations/ui/ChatUnit.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace vorn {

// The chat windows, one per window name at most, created on demand. The windows are top-level
// windows of their own; the registry owns them. A window leaves the registry as it closes
// (having written its conversation), so the next whisper or Chat command for that user creates
// a new one.
class TChatWindows : public QObject
{
    Q_OBJECT
public:
    using WindowName = std::function<QByteArray(const QByteArray& user)>;
    TChatWindows(WindowName windowName, TChatHooks hooks, QObject* parent = nullptr);
    // Destroys the windows still there without writing their conversations.
    ~TChatWindows() override;

    // The window registered under the user's window name, or none.
    TChatForm* Find(const QByteArray& user) const;
    // A new hidden window for the user, registered under the user's window name, which must be
    // free.
    TChatForm* Create(const QByteArray& user);
    // The program ends: every window goes, no conversation is written.
    void DestroyAll();

    QList<TChatForm*> Windows() const;
    // What the windows created from now on get, e.g. the history browser's showHistory.
    TChatHooks& Hooks() { return hooks_; }

signals:
    void windowCreated(TChatForm* window);

private:
    WindowName windowName_;
    TChatHooks hooks_;
    QHash<QByteArray, QPointer<TChatForm>> windows_;
};

} // namespace vorn
