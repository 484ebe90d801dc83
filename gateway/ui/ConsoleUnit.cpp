/*
 * Builds the console window and turns Enter in its command field into an entry of the command
 * queue. Received lines and notices of refused input go into one log model, which the upper view
 * shows; the lower view has the queue itself as its model. The event filter connects the child
 * widgets to the key and resize handlers, and the key handler's result decides whether the field
 * still sees the key.
 */
#include "gateway/ui/ConsoleUnit.h"

#include "config/WireText.h"
#include "gateway/CommandQueue.h"
#include "gateway/ui/ConsoleLogView.h"
#include "platform/ui/ShownColour.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace vorn {

// The null log makes the other constructor create one that this window owns.
TConsoleForm::TConsoleForm(TCommandQueue* queue, QWidget* parent)
    : TConsoleForm(queue, nullptr, parent)
{}

// ownLog_ must stay declared before log_: members are initialised in declaration order, and log_
// may take its pointer from ownLog_.
TConsoleForm::TConsoleForm(TCommandQueue* queue, TConsoleLogModel* log, QWidget* parent)
    : QWidget(parent, Qt::Window), queue_(queue),
      ownLog_(log == nullptr ? std::make_unique<TConsoleLogModel>() : nullptr),
      log_(log == nullptr ? ownLog_.get() : log)
{
    setObjectName(QStringLiteral("ConsoleForm"));
    setWindowTitle(QStringLiteral("Console"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(497, 387);
    setMinimumSize(300, 300);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);
    FollowPalette(*this, [](QPalette& p) {
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(g, QPalette::Window, p.color(g, QPalette::Button));
    });

    logMemo_ = new TConsoleLogView(log_, this);
    logMemo_->setObjectName(QStringLiteral("LogMemo"));

    cmdQueue_ = new QTreeView(this);
    cmdQueue_->setObjectName(QStringLiteral("CmdQueue"));
    cmdQueue_->setModel(queue_);
    cmdQueue_->setHeaderHidden(true);
    cmdQueue_->setRootIsDecorated(false);
    cmdQueue_->setItemsExpandable(false);
    cmdQueue_->setUniformRowHeights(true);
    cmdQueue_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmdQueue_->setSelectionBehavior(QAbstractItemView::SelectRows);
    cmdQueue_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Left on, the header would size its last column itself, whatever width is set for it.
    cmdQueue_->header()->setStretchLastSection(false);
    cmdQueue_->setColumnWidth(0, 400);
    cmdQueue_->setFixedHeight(116);
    cmdQueue_->installEventFilter(this);

    commandLabel_ = new QLabel(QStringLiteral("Command:"), this);
    commandLabel_->setObjectName(QStringLiteral("CommandLabel"));
    cmdEdit_ = new QLineEdit(this);
    cmdEdit_->setObjectName(QStringLiteral("CmdEdit"));
    cmdEdit_->installEventFilter(this);
    commandLabel_->setBuddy(cmdEdit_);

    auto* commandRow = new QHBoxLayout;
    commandRow->setSpacing(6);
    commandRow->addWidget(commandLabel_);
    commandRow->addWidget(cmdEdit_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(logMemo_, 1);
    layout->addWidget(cmdQueue_);
    layout->addLayout(commandRow);

    cmdEdit_->setFocus();
}

void TConsoleForm::LogReceivedLine(const QByteArray& line)
{
    log_->Append(line);
}

bool TConsoleForm::CmdEditKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString text = cmdEdit_->text();
        // One character that cannot be carried holds back the whole line, and the field is not
        // cleared.
        if (const QString uncarried = WireUncarried(text); !uncarried.isEmpty()) {
            // Nothing leaves changed behind the person's back: the line stays to be changed.
            // The log holds bytes: the characters go by their numbers.
            QByteArray numbers;
            // toUcs4 joins surrogate pairs, so a character beyond U+FFFF gets one number. Short
            // numbers are padded to four digits, longer ones stay whole: 0xE9 gives "U+00E9",
            // 0x1F600 gives "U+1F600".
            for (const char32_t c : uncarried.toUcs4())
                numbers += " U+" + QByteArray::number(uint(c), 16).toUpper().rightJustified(4, '0');
            log_->Append("VORN: not sent, the code page cannot carry" + numbers);
        } else if (!text.isEmpty()) {
            queue_->InsertCommand(WireFromDisplay(text), CommandKind::Typed);
            cmdEdit_->clear();
        }
        // Enter counts as handled even when the field was empty or the line was refused.
        return true;
    }
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

void TConsoleForm::CmdQueueResize()
{
    // Leaves 25 pixels beside column 0. In a window 497 wide with margins of 8, the view is 481
    // wide and the column 456; a view narrower than 25 gives 0, not a negative width.
    cmdQueue_->setColumnWidth(0, std::max(0, cmdQueue_->width() - 25));
}

bool TConsoleForm::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is not consumed: it goes on to the base class and then to the view.
    if (watched == cmdQueue_ && event->type() == QEvent::Resize)
        CmdQueueResize();
    // Returning true keeps Enter and Escape from the line edit; other keys pass on and edit the
    // text.
    if (watched == cmdEdit_ && event->type() == QEvent::KeyPress &&
        CmdEditKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
