#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vorn {

enum class MsgIcon
{
    Information,
    Warning,
    Error,
    Question
};
enum class MsgButtons
{
    Ok,
    OkCancel,
    YesNo
};
enum class MsgResult
{
    Ok,
    Cancel,
    Yes,
    No
};

struct TMessageRequest
{
    QString caption;
    QString text;
    MsgIcon icon;
    MsgButtons buttons;
};

// Shows a modal message box; the text is always plain text, never markup. Runs on the window
// thread; called on a worker it is handed to the window thread (Synchronize), and when that is
// refused at shutdown it shows nothing and answers as if the box had been closed: Ok, Cancel or
// No. Closing the box without a button gives that same answer.
MsgResult ShowMessage(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
                      MsgButtons buttons = MsgButtons::Ok);

// The answer of a box closed without a button: Ok, Cancel or No.
MsgResult DismissedAnswer(MsgButtons buttons);

// The seam tests use: while a handler is installed, ShowMessage calls it instead of opening a
// box and returns its answer. Returns the previous handler.
using MessageHandler = std::function<MsgResult(const TMessageRequest&)>;
MessageHandler SetMessageHandler(MessageHandler handler);

// The captions the program uses.
inline const QString kCaptionError = QStringLiteral("Error");
inline const QString kCaptionInformation = QStringLiteral("Information");
inline const QString kCaptionConfirmation = QStringLiteral("Confirmation");

} // namespace vorn
