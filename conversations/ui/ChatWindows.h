#pragma once

#include "conversations/Conversation.h"
#include "conversations/ui/ChatUnit.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

namespace vorn {

// The conversations, one per window name at most: a chat window, or a conversation kept as
// data until it is shown (a whisper from a name with no window makes no widget). The windows
// are top-level windows of their own; the registry owns them. A window leaves the registry as
// it closes (having written its conversation), so the next whisper or Chat command for that
// user begins a new one.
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
    // The conversation waiting under the user's window name, or none.
    const TConversation* Waiting(const QByteArray& user) const;
    // A new hidden window for the user, registered under the user's window name, which must
    // have no window: made from the conversation waiting there, if one is, and showing the end
    // of the user's history log above it.
    TChatForm* Create(const QByteArray& user);
    // The user's window: the one there, or a new hidden one as Create makes it.
    TChatForm* Open(const QByteArray& user);
    // The program ends: every conversation, in a window or waiting, is written to its history log
    // as closing its window would write it; one that cannot be written is reported and the
    // others are still written.
    void WriteAll();
    // Then every window and waiting conversation goes, written or not.
    void DestroyAll();

    // A conversation begins, the user's window name having neither: kept as data. show: the
    // window is wanted now; it opens within the allowance of automatic openings (Timings()),
    // and otherwise waits in the list.
    void Begin(const QByteArray& user, bool show);
    // To the user's window, or to its waiting conversation; with neither, nothing.
    void AppendWhisper(const QByteArray& user, const QByteArray& speaker, const QByteArray& text,
                       TChatForm::Side side);
    void WhisperNotDelivered(const QByteArray& user, const QByteArray& text,
                             const QByteArray& reason);

    // The conversations waiting to be chosen, in the order they began: at most max of them.
    QList<const TConversation*> Listed(int max) const;
    int ListedCount() const { return int(listed_.size()); }

    QList<TChatForm*> Windows() const;

    // Some conversation holds a received whisper the person has not seen: one that came while
    // its window was not the active window, or before it had a window, until that window is
    // activated. A window the person closes was seen, whatever came into it; a hidden window
    // (or a conversation still kept as data) stays unread until it is shown and activated.
    bool AnyUnread() const { return !unread_.isEmpty(); }
    // What the windows created from now on get, e.g. the history browser's showHistory.
    TChatHooks& Hooks() { return hooks_; }

signals:
    void windowCreated(TChatForm* window);
    // A conversation came into the list or left it.
    void listChanged();
    // AnyUnread() changed.
    void unreadChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TChatForm* Make(const QByteArray& user, bool earlier);
    void Unlist(const QByteArray& name);
    void SetUnread(const QByteArray& name, bool unread);

    WindowName windowName_;
    TChatHooks hooks_;
    QHash<QByteArray, QPointer<TChatForm>> windows_;
    QHash<QByteArray, TConversation> waiting_;
    QList<QByteArray> listed_; // window names, oldest first
    QSet<QByteArray> unread_;  // window names
    TOpenAllowance allowance_;
    QElapsedTimer clock_;
};

} // namespace vorn
