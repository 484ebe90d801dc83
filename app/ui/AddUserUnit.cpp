/*
 * Asks for a user name and hands it, turned into wire bytes, to the addEntry callback. The form
 * knows nothing of the roster: what adding means is up to that callback. Each showing starts with
 * an empty edit, and OK either complains of an empty name and stays open or passes the name on and
 * closes.
 */
#include "app/ui/AddUserUnit.h"

#include "config/WireText.h"
#include "platform/ui/MessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vorn {

TAddUserForm::TAddUserForm(AddEntry addEntry, QWidget* parent)
    : QDialog(parent), addEntry_(std::move(addEntry))
{
    setObjectName(QStringLiteral("AddUserForm"));
    setWindowTitle(QStringLiteral("Add user"));
    // CustomizeWindowHint turns off the default title bar hints, so only those named here remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* label = new QLabel(QStringLiteral("User:"), this);
    userEdit_ = new QLineEdit(this);
    userEdit_->setObjectName(QStringLiteral("UserEdit"));
    label->setBuddy(userEdit_);
    auto* note = new QLabel(QStringLiteral("If you're adding a Warcraft III user, you must add "
                                           "@gateway_name suffix, e.g.: john@northrend"),
                            this);
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    // Enter in the edit presses OK through the default button; Escape rejects the dialog.
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(userEdit_, 0, 1);
    grid->addWidget(note, 1, 0, 1, 2);
    grid->addWidget(ok, 2, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // A wrapped label has no width of its own; this settles where the note breaks and so how high
    // the fixed-size dialog becomes.
    note->setFixedWidth(260);

    connect(ok, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

void TAddUserForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Text put into the edit before the form is shown is lost here.
    userEdit_->clear();
    userEdit_->setFocus();
}

void TAddUserForm::OKButtonClick()
{
    // The text is not trimmed, so a single space counts as a name.
    if (userEdit_->text().isEmpty()) {
        ShowMessage(this, kCaptionError, QStringLiteral("You haven't entered user's name!"),
                    MsgIcon::Error);
        return;
    }
    // Called before accept, so the callback has run by the time the dialog reports its result.
    addEntry_(WireFromDisplay(userEdit_->text()));
    accept();
}

} // namespace vorn
