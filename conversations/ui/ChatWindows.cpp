/*
 * Keeps the registry of conversations, keyed by the window name that windowName_ makes of a user's
 * name. A conversation starts in waiting_ as plain data and moves to windows_ when Make builds its
 * window and replays the stored entries into it. Whispers and delivery failures go to the window
 * if there is one, otherwise to the waiting entry. Two more sets of names follow along: listed_
 * for the conversations offered for choosing, and unread_ for those with an unseen received
 * whisper. Their signals tell menus and indicators when to refresh.
 */
#include "conversations/ui/ChatWindows.h"

#include "config/Timing.h"
#include "conversations/HistoryLog.h"

#include <QApplication>
#include <QEvent>

namespace vorn {

TChatWindows::TChatWindows(WindowName windowName, TChatHooks hooks, QObject* parent)
    : QObject(parent), windowName_(std::move(windowName)), hooks_(std::move(hooks)),
      allowance_(Timings().autoOpenCount, Timings().autoOpenSpanMs)
{
    // The allowance is asked with this clock's elapsed time, which means something only once the
    // clock has been started.
    clock_.start();
}

TChatWindows::~TChatWindows()
{
    DestroyAll();
}

TChatForm* TChatWindows::Find(const QByteArray& user) const
{
    // An unknown name and a window already deleted both come out as null, the second because the
    // hash holds QPointers.
    return windows_.value(windowName_(user)).data();
}

const TConversation* TChatWindows::Waiting(const QByteArray& user) const
{
    // The pointer returned leads into waiting_, so it is good only until that hash next changes.
    const auto it = waiting_.constFind(windowName_(user));
    return it == waiting_.cend() ? nullptr : &it.value();
}

TChatForm* TChatWindows::Create(const QByteArray& user)
{
    return Make(user, true);
}

TChatForm* TChatWindows::Make(const QByteArray& user, bool earlier)
{
    const QByteArray name = windowName_(user);
    // With nothing waiting, take gives an empty entry, and the caller's spelling of the user is
    // used. The name leaves waiting_ and listed_ together, because Listed looks up each listed
    // name there without a check.
    TConversation c = waiting_.take(name);
    Unlist(name);
    const QByteArray shownUser = c.user.isEmpty() ? user : c.user;
    // A log that cannot be read gives no scrollback, and no message: the window is still wanted.
    const QList<TLoggedEntry> shownEarlier =
        earlier && !hooks_.historyFolder.isEmpty()
            ? ReadLastWhispers(HistoryFilePath(hooks_.historyFolder, shownUser),
                               kScrollbackWhispers)
            : QList<TLoggedEntry>();
    auto* window = new TChatForm(shownUser, name, hooks_, c.openedAt, shownEarlier);
    windows_.insert(name, window);
    // The name may belong to a newer window by the time an old one reports its closing, so it is
    // freed only if this window still holds it.
    connect(window, &TChatForm::closed, this, [this, name, window] {
        if (windows_.value(name) == window) {
            windows_.remove(name);
            SetUnread(name, false);
        }
    });
    window->installEventFilter(this);
    // Through the window's own appends, so that it and its log are what they would have been.
    for (const TConversationEntry& e : c.entries) {
        // A NotDelivered entry carries its reason in the speaker field, as WhisperNotDelivered
        // below stores it.
        if (e.kind == TConversationEntry::Kind::Whisper)
            window->AppendWhisperAt(e.at, e.speaker, e.text,
                                    e.received ? TChatForm::Side::Received : TChatForm::Side::Sent);
        else
            window->WhisperNotDelivered(e.text, e.speaker);
    }
    emit windowCreated(window);
    return window;
}

TChatForm* TChatWindows::Open(const QByteArray& user)
{
    TChatForm* w = Find(user);
    return w ? w : Create(user);
}

void TChatWindows::WriteAll()
{
    for (const QPointer<TChatForm>& w : std::as_const(windows_)) {
        if (w)
            w->WriteOut();
    }
    // A waiting conversation is written through the window it would have had, made hidden for
    // the moment: its log is byte for byte what closing that window writes.
    const QList<QByteArray> waiting = waiting_.keys();
    // Works on a copy of the keys, since Make removes each entry from waiting_ as the loop goes
    // on.
    for (const QByteArray& name : waiting) {
        const QByteArray user = waiting_.value(name).user; // a copy: Make takes the entry
        TChatForm* w = Make(user, false);                  // nobody sees it: no scrollback to read
        w->WriteOut();
        windows_.remove(name);
        delete w;
    }
}

void TChatWindows::DestroyAll()
{
    // The hash is emptied before the windows are deleted, so nothing that runs during a deletion
    // can find them in it or change what is being looped over.
    const auto windows = std::exchange(windows_, {});
    for (const QPointer<TChatForm>& w : windows)
        delete w.data();
    waiting_.clear();
    if (!std::exchange(listed_, {}).isEmpty())
        emit listChanged();
    if (!std::exchange(unread_, {}).isEmpty())
        emit unreadChanged();
}

void TChatWindows::Begin(const QByteArray& user, bool show)
{
    const QByteArray name = windowName_(user);
    // The name must not be waiting already: listed_ could then get it twice, while Unlist takes
    // out one.
    TConversation& c = waiting_[name];
    c.user = user;
    c.openedAt = QDateTime::currentDateTime();
    if (!show)
        return;
    // Asked only when a window is wanted, so other conversations use up no allowance. Create takes
    // the entry out of waiting_ and c then refers to nothing, which is why this branch returns
    // without touching it again.
    if (allowance_.Take(clock_.elapsed())) {
        // A window that opens by itself takes the keyboard from no one (the person may be
        // typing to someone else, one Enter away from sending it there): it asks for attention.
        TChatForm* w = Create(user);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false); // the Chat command activates it
        QApplication::alert(w);
        return;
    }
    c.listed = true;
    listed_.append(name);
    emit listChanged();
}

void TChatWindows::AppendWhisper(const QByteArray& user, const QByteArray& speaker,
                                 const QByteArray& text, TChatForm::Side side)
{
    const bool received = side == TChatForm::Side::Received;
    if (TChatForm* w = Find(user)) {
        w->AppendWhisper(speaker, text, side);
        if (received && !w->isActiveWindow())
            SetUnread(windowName_(user), true);
        return;
    }
    const QByteArray name = windowName_(user);
    const auto it = waiting_.find(name);
    // No conversation was begun under this name, so the whisper is dropped.
    if (it == waiting_.end())
        return;
    it->entries.append(
        {TConversationEntry::Kind::Whisper, speaker, text, received, QDateTime::currentDateTime()});
    if (received)
        SetUnread(name, true);
}

void TChatWindows::WhisperNotDelivered(const QByteArray& user, const QByteArray& text,
                                       const QByteArray& reason)
{
    if (TChatForm* w = Find(user)) {
        w->WhisperNotDelivered(text, reason);
        return;
    }
    const auto it = waiting_.find(windowName_(user));
    if (it != waiting_.end())
        it->entries.append({TConversationEntry::Kind::NotDelivered, reason, text, false,
                            QDateTime::currentDateTime()});
}

QList<const TConversation*> TChatWindows::Listed(int max) const
{
    QList<const TConversation*> out;
    for (const QByteArray& name : listed_) {
        if (out.size() >= max)
            break;
        out.append(&*waiting_.constFind(name));
    }
    return out;
}

void TChatWindows::Unlist(const QByteArray& name)
{
    if (listed_.removeOne(name))
        emit listChanged();
}

void TChatWindows::SetUnread(const QByteArray& name, bool unread)
{
    // The signal is for the state as a whole, not for one name: with two names unread, clearing
    // the first sends nothing and clearing the second does.
    const bool before = AnyUnread();
    if (unread)
        unread_.insert(name);
    else
        unread_.remove(name);
    if (AnyUnread() != before)
        emit unreadChanged();
}

bool TChatWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // Make installs this filter on each window. The name is the hash's key, so it has to be
        // searched for by window.
        for (auto it = windows_.cbegin(); it != windows_.cend(); ++it) {
            if (it.value() == watched) {
                SetUnread(it.key(), false);
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QList<TChatForm*> TChatWindows::Windows() const
{
    QList<TChatForm*> out;
    for (const QPointer<TChatForm>& w : windows_) {
        if (w)
            out.append(w.data());
    }
    return out;
}

} // namespace vorn
