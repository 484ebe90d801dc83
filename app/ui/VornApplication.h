#pragma once

#include <QApplication>

namespace vorn {

// The application object: an error that escapes an event handler is shown in an error box and
// the program goes on with the next event.
class TVornApplication : public QApplication
{
    Q_OBJECT
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vorn
