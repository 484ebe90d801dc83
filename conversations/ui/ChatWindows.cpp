/*
 * Keeps a table from window name to chat window. Find and Create both turn the user into a key
 * through windowName_, so users given the same name share one entry. A window's closed signal
 * takes its entry out again.
 */
#include "conversations/ui/ChatWindows.h"

namespace vorn {

TChatWindows::TChatWindows(WindowName windowName, TChatHooks hooks, QObject* parent)
    : QObject(parent), windowName_(std::move(windowName)), hooks_(std::move(hooks))
{}

TChatWindows::~TChatWindows()
{
    DestroyAll();
}

TChatForm* TChatWindows::Find(const QByteArray& user) const
{
    return windows_.value(windowName_(user)).data();
}

TChatForm* TChatWindows::Create(const QByteArray& user)
{
    const QByteArray name = windowName_(user);
    auto* window = new TChatForm(user, name, hooks_);
    windows_.insert(name, window);
    connect(window, &TChatForm::closed, this, [this, name, window] {
        // The entry is dropped only while it still points to this window, so a newer one under the
        // same name stays registered.
        if (windows_.value(name) == window)
            windows_.remove(name);
    });
    emit windowCreated(window);
    return window;
}

void TChatWindows::DestroyAll()
{
    // The table is emptied before the deletes, so nothing running meanwhile can find a dying
    // window.
    const auto windows = std::exchange(windows_, {});
    for (const QPointer<TChatForm>& w : windows)
        delete w.data();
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
