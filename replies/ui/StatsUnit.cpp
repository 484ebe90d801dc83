/*
 * A fixed-size window that collects statistics replies in a read-only text box, with bold headings
 * and indented replies. Both kinds of text go through AppendParagraph, which adds at the end of
 * the document, and holdsText_ records whether anything has been written yet. An event filter on
 * the text box and the button handles focus loss and Escape.
 */
#include "replies/ui/StatsUnit.h"

#include "platform/ui/WindowFont.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace vorn {
namespace {

constexpr double kReplyIndentPixels = 8 * 96.0 / 72.0; // 8 points

} // namespace

TStatsForm::TStatsForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("StatsForm"));
    setWindowTitle(QStringLiteral("Statistics"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Closing destroys the form, so a pointer to it must not be used once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(WindowFont());
    setFixedSize(361, 176);

    statsMemo_ = new QTextEdit(this);
    statsMemo_->setObjectName(QStringLiteral("StatsMemo"));
    statsMemo_->setReadOnly(true);
    statsMemo_->setAcceptRichText(false);
    statsMemo_->setFrameShape(QFrame::NoFrame);
    statsMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    statsMemo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statsMemo_->setGeometry(8, 8, 345, 121);
    statsMemo_->document()->setUndoRedoEnabled(false);
    statsMemo_->installEventFilter(this);

    panel1_ = new QFrame(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    // One pixel high and filled with the dark palette colour, the frame serves as a separator
    // line.
    panel1_->setGeometry(8, 137, 345, 1);
    panel1_->setAutoFillBackground(true);
    panel1_->setBackgroundRole(QPalette::Dark);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    okButton_->setGeometry(278, 145, 75, 25);
    okButton_->setDefault(true);
    // A plain QWidget does not close on Escape as a QDialog does; the filter adds that for the
    // button, which gets the focus at first.
    okButton_->installEventFilter(this);
    okButton_->setFocus();
    connect(okButton_, &QPushButton::clicked, this, &QWidget::close);
}

void TStatsForm::AppendHeading(const QString& heading)
{
    // An empty paragraph sets a new query apart from the text before it; the first heading needs
    // none.
    if (holdsText_)
        AppendParagraph(QString(), false, 0);
    AppendParagraph(heading, true, 0);
}

void TStatsForm::AppendReply(const QString& text)
{
    AppendParagraph(text, false, kReplyIndentPixels);
}

void TStatsForm::AppendParagraph(const QString& text, bool bold, double indentPixels)
{
    // A separate cursor, so the place of the insertion does not depend on the user's caret or
    // selection.
    QTextCursor cursor(statsMemo_->document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    block.setLeftMargin(indentPixels);
    QTextCharFormat chars;
    chars.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // An empty document already has one block. The first paragraph reuses it, as inserting another
    // would leave a blank line at the top.
    if (holdsText_)
        cursor.insertBlock(block, chars);
    else {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(chars);
    }
    cursor.insertText(text, chars);
    holdsText_ = true;
}

void TStatsForm::StatsMemoExit()
{
    // textCursor() returns a copy, so the move takes effect only when it is set back; it also
    // drops any selection.
    QTextCursor caret = statsMemo_->textCursor();
    caret.movePosition(QTextCursor::End);
    statsMemo_->setTextCursor(caret);
}

void TStatsForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Emitted only for a close that goes through, while the form still exists.
    if (event->isAccepted())
        emit closed();
}

bool TStatsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == statsMemo_ && event->type() == QEvent::FocusOut)
        StatsMemoExit();
    if (watched == okButton_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        // Stops the key here. The form is still alive at this point, because Qt defers the
        // deletion on close.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
