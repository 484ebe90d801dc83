#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace vorn::test {

// Runs act on the dialog once its exec() has entered the modal loop; act is what leaves the
// loop. Call it just before the step that opens the dialog.
template <class Dialog> void WhenModal(std::function<void(Dialog&)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no " << Dialog::staticMetaObject.className() << " in a modal loop";
            return;
        }
        act(*dialog);
    });
}

} // namespace vorn::test
