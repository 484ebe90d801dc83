/*
 * Runs one chat window: a read-only text view that is also the source of the history log, a
 * toolbar and an input line. The constructor builds the widgets, then FormCreate writes the
 * earlier entries and the header; whispers and notices are appended after them. This
 * conversation's text carries the log's colours apart from the ones displayed, so a palette change
 * can recolour the view while the log keeps its own. earlierBlocks_ marks where this conversation
 * begins, and closing writes the window's size, then everything from that block on. Commands and
 * list changes leave through the hooks.
 */
#include "conversations/ui/ChatUnit.h"

#include "config/WireText.h"
#include "conversations/ChatStamp.h"
#include "conversations/HistoryLog.h"
#include "conversations/ShownText.h"
#include "formats/RtfWriter.h"
#include "formats/ui/RtfExport.h"
#include "formats/ui/RtfReader.h"
#include "images/ui/ImageList.h"
#include "platform/IniFile.h"
#include "platform/ui/Browser.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/ShownColour.h"
#include "platform/ui/WindowFont.h"
#include "replies/StatsProducts.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {
namespace {

const QByteArray kChatFormSection = QByteArrayLiteral("ChatForm");
constexpr double kEntryIndent = 8 * 96.0 / 72.0; // 8 points, in the document's pixels

// Gateway text as document text: a line break would split the entry's paragraph, so it becomes
// a break inside the paragraph.
QString entryText(const QByteArray& bytes)
{
    QString text = WireToDisplay(bytes);
    // One for one, so the text keeps its length and "\r\n" becomes two separators.
    for (QChar& c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QChar::LineSeparator;
    }
    return text;
}

// In the log's colour, shown as `show` says.
QTextCharFormat runFormat(const QColor& colour, bool bold, const TShowColour& show)
{
    QTextCharFormat f;
    SetFileColour(f, colour, show);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

// The earlier conversations' grey: the window's text faded most of the way into the view's
// background, so that it follows the palette, light or dark; then made as dark (or light) again
// as it must be to stay readable there.
QColor EarlierColour(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor base = palette.color(QPalette::Button); // the view's background, see above
    constexpr float kText = 0.45F;
    // Black text on a white background gives 0 * 0.45 + 1 * 0.55 = 0.55 in each channel, before
    // ShownColour adjusts the result.
    const auto mix = [](float t, float b) { return t * kText + b * (1 - kText); };
    return ShownColour(QColor::fromRgbF(mix(text.redF(), base.redF()),
                                        mix(text.greenF(), base.greenF()),
                                        mix(text.blueF(), base.blueF())),
                       base);
}

// The earlier conversations are never written again, so they carry no colour of the log: a
// theme switch leaves them to GreyEarlier.
QTextCharFormat EarlierFormat(const QColor& grey, bool bold)
{
    QTextCharFormat f;
    f.setForeground(grey);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

// text in format, with the links' parts as links in it. The link keeps the text's colour, so
// the history log, which writes colours and not links, gets the text as one run.
void InsertWithLinks(QTextCursor& c, const QString& text, const QTextCharFormat& format,
                     const QList<TLink>& links)
{
    qsizetype at = 0;
    for (const TLink& link : links) {
        c.insertText(text.mid(at, link.start - at), format);
        QTextCharFormat linked = format;
        linked.setAnchor(true);
        // The encoded form is plain ASCII, so Latin-1 loses nothing; LinkEvent turns it back into
        // an address the same way.
        linked.setAnchorHref(QString::fromLatin1(link.target.toEncoded()));
        linked.setFontUnderline(true);
        c.insertText(text.mid(link.start, link.length), linked);
        at = link.start + link.length;
    }
    c.insertText(text.mid(at), format);
}

// The links of the part of a text that is shown: none that the cut shortens.
QList<TLink> ShownLinks(const QString& shown, bool cut)
{
    QList<TLink> links = FindLinks(shown);
    // A link that ends exactly at the cut may go on in the part left out, and would then lead to a
    // shortened address. Only the last link can touch the end.
    if (cut && !links.isEmpty() && links.last().start + links.last().length == shown.size())
        links.removeLast();
    return links;
}

// On the paragraph of a text the window shows cut: the whole text, for the history log.
class TWholeText : public QTextBlockUserData
{
public:
    explicit TWholeText(QByteArray text) : text_(std::move(text)) {}
    const QByteArray& Text() const { return text_; }

private:
    QByteArray text_;
};

} // namespace

TChatForm::TChatForm(QByteArray user, const QByteArray& windowName, TChatHooks hooks,
                     QDateTime openedAt, const QList<TLoggedEntry>& earlier)
    : QWidget(nullptr, Qt::Window), chatUser_(std::move(user)), hooks_(std::move(hooks)),
      stampAt_(std::move(openedAt))
{
    setObjectName(QString::fromLatin1(windowName));
    // An accepted close deletes the window. closeEvent ignores the event when the log cannot be
    // written, which keeps the window and its text.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(PlainWindowTitle(QStringLiteral("Chat: ") + WireToDisplay(chatUser_)));
    setWindowIcon(ImageIcon(kImgMessage));
    setMinimumSize(200, 200);
    setFont(WindowFont());

    chatMemo_ = new QTextEdit(this);
    chatMemo_->setObjectName(QStringLiteral("ChatMemo"));
    chatMemo_->setReadOnly(true);
    chatMemo_->setUndoRedoEnabled(false);
    chatMemo_->setAcceptRichText(false);
    chatMemo_->setFrameShape(QFrame::NoFrame);
    chatMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without the link flags the view does nothing with links itself; the hand cursor and the
    // clicks come from LinkEvent.
    chatMemo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    chatMemo_->document()->setDefaultFont(WindowFont());
    FollowPalette(
        *chatMemo_,
        [](QPalette& p) {
            // In each colour group the view takes the window's Button colour as its background.
            // Show() reads it back as Base and EarlierColour as Button, so the two must stay the
            // same colour for text to be readable against it.
            for (QPalette::ColorGroup g :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                p.setColor(g, QPalette::Base, p.color(g, QPalette::Button));
                p.setColor(g, QPalette::Text,
                           ShownColour(kChatDefaultColour, p.color(g, QPalette::Button)));
            }
            // The selection stays visible while the focus is elsewhere.
            p.setColor(QPalette::Inactive, QPalette::Highlight,
                       p.color(QPalette::Active, QPalette::Highlight));
            p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       p.color(QPalette::Active, QPalette::HighlightedText));
        },
        [this] { ShowFileColours(*chatMemo_->document(), Show()); });
    // Focus events arrive at the view itself and mouse events at its viewport, so the filter sits
    // on both.
    chatMemo_->installEventFilter(this);
    chatMemo_->viewport()->installEventFilter(this);
    chatMemo_->viewport()->setMouseTracking(true); // the hand over a link

    auto* bound = new QFrame(this);
    bound->setFrameShape(QFrame::HLine);
    bound->setFrameShadow(QFrame::Sunken);

    BuildToolbar();

    msgEdit_ = new QLineEdit(this);
    msgEdit_->setObjectName(QStringLiteral("MsgEdit"));
    msgEdit_->setFixedHeight(24);
    msgEdit_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(chatMemo_, 1);
    layout->addWidget(bound);
    layout->addWidget(toolbar_);
    layout->addWidget(msgEdit_);
    setFocusProxy(msgEdit_);
    msgEdit_->setFocus();

    // stampAt_ still holds openedAt here, so the header carries that time. It is cleared right
    // after, and from then on Stamp() uses the clock. The call comes last because it writes into
    // chatMemo_, whose palette must already be set for Show().
    FormCreate(earlier);
    stampAt_ = QDateTime();
}

QAction* TChatForm::MakeAction(const char* name, const QString& text, int image,
                               const QString& hint, const QKeySequence& shortcut)
{
    auto* a = new QAction(ImageIcon(image), text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    addAction(a); // shortcuts work while the window is active
    return a;
}

void TChatForm::BuildToolbar()
{
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);

    QAction* send = MakeAction("SendButton", QStringLiteral("Send "), kImgMessage, {});
    toolbar_->addAction(send);
    if (auto* b = qobject_cast<QToolButton*>(toolbar_->widgetForAction(send))) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // QAction falls back to its text when its tooltip is empty, so the event has to be
        // swallowed in eventFilter to show none.
        b->installEventFilter(this); // it has no hint
    }
    toolbar_->addSeparator();
    QAction* history = MakeAction("HistoryButton", QStringLiteral("History"), kImgHistory,
                                  QStringLiteral("History (Ctrl+Alt+H)"),
                                  QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_H));
    toolbar_->addAction(history);

    statsMenu_ = new QMenu(QStringLiteral("Statistics"), this);
    statsMenu_->setObjectName(QStringLiteral("StatsMenu"));
    // A product without a chatCaption gets no item. Its code is copied into the lambda, so each
    // item asks for its own product, and the war3 flag picks the list that decides when the item
    // is visible.
    for (const TStatsProduct& product : kStatsProducts) {
        if (!product.chatCaption)
            continue;
        auto* a = new QAction(QString::fromLatin1(product.chatCaption), statsMenu_);
        a->setObjectName(QString::fromLatin1(product.actionName));
        const QByteArray code = product.code;
        connect(a, &QAction::triggered, this, [this, code] { StatsQuery(code); });
        statsMenu_->addAction(a);
        (product.war3 ? war3Items_ : otherItems_).append(a);
    }
    statsMenu_->addSeparator();
    QAction* all = statsMenu_->addAction(QStringLiteral("All"));
    all->setObjectName(QStringLiteral("AllStatsButton"));
    otherItems_.append(all);
    QAction* profile = statsMenu_->addAction(QStringLiteral("Player Profile"));
    profile->setObjectName(QStringLiteral("War3ProfileButton"));
    war3Items_.append(profile);
    connect(all, &QAction::triggered, this, [this] { AllStatsButtonClick(); });
    connect(profile, &QAction::triggered, this, [this] { War3ProfileButtonClick(); });
    connect(statsMenu_, &QMenu::aboutToShow, this, [this] { StatsButtonClick(); });

    auto* stats = new QToolButton(toolbar_);
    stats->setObjectName(QStringLiteral("StatsButton"));
    stats->setIcon(ImageIcon(kImgFind));
    stats->setText(QStringLiteral("Statistics"));
    stats->setToolTip(QStringLiteral("Statistics"));
    stats->setMenu(statsMenu_);
    // With its arrow beside the picture; a click on either part drops the submenu down.
    stats->setPopupMode(QToolButton::MenuButtonPopup);
    connect(stats, &QToolButton::clicked, stats, &QToolButton::showMenu);
    toolbar_->addWidget(stats);

    QAction* add = MakeAction("AddUserButton", QStringLiteral("Add"), kImgAdd,
                              QStringLiteral("Add user (Ctrl+Alt+N)"),
                              QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_N));
    toolbar_->addAction(add);
    toolbar_->addSeparator();
    QAction* ignore = MakeAction("IgnoreButton", QStringLiteral("Ignore"), kImgIgnore,
                                 QStringLiteral("Ignore (Ctrl+Alt+I)"),
                                 QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_I));
    toolbar_->addAction(ignore);

    connect(send, &QAction::triggered, this, [this] { SendButtonClick(); });
    connect(history, &QAction::triggered, this, [this] { HistoryButtonClick(); });
    connect(add, &QAction::triggered, this, [this] { AddUserButtonClick(); });
    connect(ignore, &QAction::triggered, this, [this] { IgnoreButtonClick(); });
}

void TChatForm::FormCreate(const QList<TLoggedEntry>& earlier)
{
    const TIniFile ini(hooks_.iniPath);
    resize(ini.ReadInteger(kChatFormSection, "Width", 350),
           ini.ReadInteger(kChatFormSection, "Height", 250));

    // Dashes received-coloured, date and time sent-coloured, the blanks in the default colour.
    const QString header = ConversationHeader(Stamp());
    // The blank before the closing dashes, searched from the end because the stamp may hold blanks
    // too. The stamp starts at 16, after 15 dashes and a blank: if it is 19 characters long, last
    // is 35 and mid(16, 19) takes exactly the stamp.
    const qsizetype last = header.lastIndexOf(QLatin1Char(' '));
    const TShowColour show = Show();
    QTextCursor c(chatMemo_->document());
    if (!earlier.isEmpty())
        ShowEarlier(c, earlier);
    // Uses the empty block the cursor already stands in, the document's first one or the one
    // ShowEarlier ended with, instead of adding another.
    c.setBlockFormat(QTextBlockFormat());
    c.insertText(header.left(15), runFormat(kChatReceivedColour, false, show));
    c.insertText(QStringLiteral(" "), runFormat(kChatDefaultColour, false, show));
    c.insertText(header.mid(16, last - 16), runFormat(kChatSentColour, false, show));
    c.insertText(QStringLiteral(" "), runFormat(kChatDefaultColour, false, show));
    c.insertText(header.mid(last + 1), runFormat(kChatReceivedColour, false, show));
    // This paragraph stays empty, since each whisper or notice begins a block of its own.
    // WriteConversation counts on it to tell that nothing was said.
    c.insertBlock(QTextBlockFormat());
    ChatMemoExit();
}

TShowColour TChatForm::Show() const
{
    // The palette is read at each call, not captured, so the function follows a theme switch. It
    // holds a bare pointer to the view and must not outlive it.
    return [memo = chatMemo_](const QColor& file) {
        return ShownColour(file, memo->palette(), QPalette::Base);
    };
}

QString TChatForm::Stamp() const
{
    return ChatStamp(stampAt_.isValid() ? stampAt_ : QDateTime::currentDateTime(),
                     TimeSeparator(QLocale::system()));
}

// Before the header, all in the earlier grey: the entries as the log has them, then the
// "earlier" line. c is at the document's start and ends at the start of an empty block.
void TChatForm::ShowEarlier(QTextCursor& c, const QList<TLoggedEntry>& earlier)
{
    bool first = true;
    const QColor grey = EarlierColour(palette());
    const auto paragraph = [&c, &first, &grey](const QString& text, bool bold,
                                               const QTextBlockFormat& block,
                                               const QList<TLink>& links = {}) {
        // The first paragraph takes the document's existing empty block; inserting one there would
        // leave a blank line on top.
        if (std::exchange(first, false))
            c.setBlockFormat(block);
        else
            c.insertBlock(block);
        InsertWithLinks(c, text, EarlierFormat(grey, bold), links);
    };
    QTextBlockFormat indented;
    indented.setLeftMargin(kEntryIndent);
    for (const TLoggedEntry& e : earlier) {
        if (e.kind != TLoggedEntry::Kind::Whisper) {
            paragraph(e.line, false, {});
            continue;
        }
        paragraph(e.line, true, {});
        // Counted in characters here, as the text is already decoded. A text of 20000 shows 16384
        // and the mark names the other 3616. The mark goes behind the shown part, so the links'
        // positions still fit. The rest need not be kept, because these entries are not written to
        // the log again.
        const QString shown = e.text.left(kShownTextBytes);
        const qsizetype cut = e.text.size() - shown.size();
        paragraph(shown + TextCutMark(cut), false, indented, ShownLinks(shown, cut > 0));
    }
    QTextBlockFormat line;
    line.setAlignment(Qt::AlignHCenter);
    line.setTopMargin(4);
    line.setBottomMargin(4);
    line.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                     QTextLength(QTextLength::PercentageLength, 100));
    paragraph(QStringLiteral("earlier"), false, line);
    c.insertBlock(QTextBlockFormat());
    // Blocks count from 0, so the number of this empty block, which the header will take, equals
    // the count of blocks before it. One earlier whisper makes blocks 0 to 2 (speaker, text,
    // "earlier") and gives 3.
    earlierBlocks_ = c.blockNumber();
}

// Again in the grey of a changed palette.
void TChatForm::GreyEarlier()
{
    if (earlierBlocks_ == 0)
        return;
    QTextCursor c(chatMemo_->document());
    // Selects from the end of the last earlier block back to the document's start. The merge
    // changes the foreground alone, so bold speaker lines and links stay as they are.
    c.setPosition(chatMemo_->document()->findBlockByNumber(earlierBlocks_ - 1).position());
    c.movePosition(QTextCursor::EndOfBlock);
    c.setPosition(0, QTextCursor::KeepAnchor);
    QTextCharFormat grey;
    grey.setForeground(EarlierColour(palette()));
    c.mergeCharFormat(grey);
}

// Text and mark go in as differently formatted runs, which lets Conversation() drop the mark and
// keep the text. The returned block is the new paragraph, so that AppendWhisper can hang the whole
// text on it.
QTextBlock TChatForm::AppendParagraph(const QString& text, const QColor& colour, bool bold,
                                      double indent, const QString& mark, const QList<TLink>& links)
{
    QScrollBar* bar = chatMemo_->verticalScrollBar();
    // Asked before the insert, which raises the maximum. The view follows new text only when it
    // stood at the bottom, so someone who scrolled up to read keeps their place.
    const bool atBottom = bar->value() == bar->maximum();
    QTextCursor c(chatMemo_->document());
    c.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    block.setLeftMargin(indent);
    // One edit: the paragraph is laid out once, not again for the mark.
    c.beginEditBlock();
    c.insertBlock(block);
    const TShowColour show = Show();
    InsertWithLinks(c, text, runFormat(colour, bold, show), links);
    if (!mark.isEmpty()) {
        QTextCharFormat markFormat = runFormat(kChatDefaultColour, false, show);
        markFormat.setFontItalic(true);
        c.insertText(mark, markFormat);
    }
    c.endEditBlock();
    if (atBottom)
        bar->setValue(bar->maximum());
    return c.block();
}

void TChatForm::AppendWhisper(const QByteArray& speaker, const QByteArray& text, Side side)
{
    // A bold speaker line followed by an indented text is the shape in which LoggedEntries looks
    // for a whisper, so changing either one affects how the log is read back.
    AppendParagraph(WireToDisplay(speaker) + QStringLiteral(" (") + Stamp() + QLatin1Char(')'),
                    kChatSpeakerColour, true, 0);
    TShownText part = ShownText(text);
    if (part.cut > 0) {
        // The mark counts bytes; the cut never splits a character.
        const qsizetype shown = WireCharacterBoundary(text, part.shown);
        // Keeps shown and cut adding up to the text's size. For 20000 bytes, 16384 and 3616 become
        // 16383 and 3617 if the character boundary is at 16383.
        part.cut += part.shown - shown;
        part.shown = shown;
    }
    const QString shown = entryText(text.first(part.shown));
    QTextBlock entry = AppendParagraph(
        shown, side == Side::Received ? kChatReceivedColour : kChatSentColour, false, kEntryIndent,
        TextCutMark(part.cut), ShownLinks(shown, part.cut > 0));
    // The document owns the object from here on and deletes it with the block. Conversation()
    // recognises a cut paragraph by it.
    if (part.cut > 0)
        entry.setUserData(new TWholeText(text));
}

void TChatForm::AppendWhisperAt(const QDateTime& at, const QByteArray& speaker,
                                const QByteArray& text, Side side)
{
    // Overrides the clock in Stamp() for this one whisper; left set, it would stamp every later
    // one with the same time.
    stampAt_ = at;
    AppendWhisper(speaker, text, side);
    stampAt_ = QDateTime();
}

// In the colour and weight last used.
void TChatForm::AppendNotice(const QString& text)
{
    QTextCursor c(chatMemo_->document());
    c.movePosition(QTextCursor::End);
    // Only the colour and weight are taken over from this format. Copied whole, it would also pass
    // on the italics of a cut mark, or make the notice part of a link that ended the last text.
    const QTextCharFormat last = c.charFormat();
    c.insertBlock(QTextBlockFormat());
    QTextCharFormat format;
    if (const QColor colour = FileColour(last); colour.isValid())
        SetFileColour(format, colour, Show());
    format.setFontWeight(last.fontWeight());
    c.insertText(text, format);
}

void TChatForm::SendButtonClick()
{
    const QString text = msgEdit_->text();
    if (text.isEmpty())
        return;
    // The input line is cleared only when the text is handed on. With characters that cannot be
    // sent, or while offline, a notice says so and the text stays for another try.
    if (const QString uncarried = WireUncarried(text); !uncarried.isEmpty()) {
        // Nothing leaves changed behind the person's back: the text stays to be changed.
        AppendNotice(QStringLiteral("Not sent: these characters cannot be sent: ") + uncarried);
    } else if (!hooks_.offline()) {
        // A line break would end the command early and start another one on the wire.
        QByteArray bytes = WireFromDisplay(text);
        bytes.replace('\r', ' ').replace('\n', ' ');
        // The whisper hook is optional and gets the name and the text apart. Without it the same
        // whisper goes out as a command line, such as "/w Bob hi".
        if (hooks_.whisper)
            hooks_.whisper(chatUser_, bytes);
        else
            hooks_.insertCommand("/w " + chatUser_ + ' ' + bytes);
        msgEdit_->clear();
    } else {
        AppendNotice(QStringLiteral("Not connected!"));
    }
    chatMemo_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void TChatForm::WhisperNotDelivered(const QByteArray& text, const QByteArray& reason)
{
    AppendNotice(QStringLiteral("Not delivered: ") + WireToDisplay(reason));
    // Whatever was typed in the meantime is kept and comes first: with "new" in the line and "old"
    // returned, it reads "new old".
    const QString kept = msgEdit_->text();
    const QString back = WireToDisplay(text);
    msgEdit_->setText(kept.isEmpty() ? back : kept + QLatin1Char(' ') + back);
    chatMemo_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

// True makes eventFilter swallow the key. Escape goes through closeEvent, so the conversation is
// written as with the close button; Qt defers the deletion of the closed window, so the filter can
// still return through this object.
bool TChatForm::MsgEditKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        SendButtonClick();
        return true;
    }
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

void TChatForm::AddUserButtonClick()
{
    hooks_.addEntry(chatUser_);
}

void TChatForm::StatsButtonClick()
{
    // Runs each time the menu is about to open and shows exactly one of the two groups: war3Items_
    // with the profile, or otherItems_ with "All".
    const bool war3 = IsWar3User(chatUser_);
    for (QAction* a : std::as_const(war3Items_))
        a->setVisible(war3);
    for (QAction* a : std::as_const(otherItems_))
        a->setVisible(!war3);
}

void TChatForm::StatsQuery(const QByteArray& product)
{
    hooks_.insertCommand("/stats " + chatUser_ + ' ' + product);
}

void TChatForm::AllStatsButtonClick()
{
    for (const QByteArray& product : AllStatsProducts())
        StatsQuery(product);
}

void TChatForm::War3ProfileButtonClick()
{
    hooks_.openProfile(chatUser_);
}

void TChatForm::HistoryButtonClick()
{
    // The same file WriteConversation adds to. What was said in this window is not in it until
    // that has run, so a first conversation finds no history yet.
    const QString path = HistoryFilePath(hooks_.historyFolder, chatUser_);
    if (!QFileInfo(path).isFile()) {
        ShowMessage(this, kCaptionInformation, QStringLiteral("No history for this user."),
                    MsgIcon::Information);
        return;
    }
    if (hooks_.showHistory)
        hooks_.showHistory(path, chatUser_);
}

void TChatForm::IgnoreButtonClick()
{
    hooks_.ignore(chatUser_);
}

void TChatForm::ChatMemoExit()
{
    QTextCursor c = chatMemo_->textCursor();
    // Moving without keeping the anchor also drops any selection.
    c.movePosition(QTextCursor::End);
    chatMemo_->setTextCursor(c);
}

void TChatForm::WriteSize()
{
    try {
        TIniFile ini(hooks_.iniPath, TIniFile::Mode::Batch);
        ini.WriteInteger(kChatFormSection, "Width", width());
        ini.WriteInteger(kChatFormSection, "Height", height());
        ini.UpdateFile();
    } catch (const EIniWriteError& e) {
        // Only the size is lost: the conversation is still written.
        ShowMessage(this, kCaptionError, QString::fromUtf8(e.what()), MsgIcon::Error);
    }
}

// False only when the log could not be written; nothing to write counts as success. With 3 earlier
// blocks, a total of 5 leaves 2, the header and the empty paragraph, and no log is touched. A
// whisper adds two blocks and a notice one, so even a lone notice is written.
bool TChatForm::WriteConversation()
{
    // The header and the empty paragraph after it: nothing was said.
    if (chatMemo_->document()->blockCount() - earlierBlocks_ <= 2)
        return true;
    try {
        AddConversation(HistoryFilePath(hooks_.historyFolder, chatUser_), WriteRtf(Conversation()));
    } catch (const EHistoryError& e) {
        ShowMessage(this, kCaptionError, QString::fromUtf8(e.what()), MsgIcon::Error);
        return false;
    }
    return true;
}

// The document as shown from its header on, with every text shown cut whole again, in the log's
// colours (not the ones shown in their place).
TRtfDocument TChatForm::Conversation() const
{
    const QTextDocument& shown = *chatMemo_->document();
    TRtfDocument result = RtfFromTextDocument(shown, HistoryColours(), earlierBlocks_);
    for (QTextBlock block = shown.findBlockByNumber(earlierBlocks_); block.isValid();
         block = block.next()) {
        const auto* whole = dynamic_cast<const TWholeText*>(block.userData());
        if (!whole)
            continue;
        // Block numbers count from the document's start and the paragraphs from the header: with 3
        // earlier blocks, block 7 is paragraph 4.
        QList<TRtfRun>& runs = result.paragraphs[block.blockNumber() - earlierBlocks_].runs;
        // The first run is the shown part, links included, as they keep its colour; the mark
        // follows in another format. Dropping all but the first run removes the mark, and the
        // whole text then takes over that run's colour.
        runs.resize(1);
        runs.first().text = entryText(whole->Text());
    }
    return result;
}

void TChatForm::changeEvent(QEvent* event)
{
    // The view's own recolouring works from log colours, which the earlier paragraphs do not have,
    // so their grey is computed anew here.
    if (event->type() == QEvent::PaletteChange)
        GreyEarlier();
    QWidget::changeEvent(event);
}

// A click on a link, press and release on the same one with nothing selected, opens it in the
// browser; only a web address ever becomes a link (FindLinks), and is checked once more here.
bool TChatForm::LinkEvent(QEvent* event)
{
    // Every path returns false: the events are only watched and still reach the view, which needs
    // them for selecting text.
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The position is relative to the viewport, which is what anchorAt expects; eventFilter passes
    // on only the viewport's events.
    const QString link = chatMemo_->anchorAt(mouse->position().toPoint());
    if (type == QEvent::MouseMove) {
        chatMemo_->viewport()->setCursor(link.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
        return false;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (type == QEvent::MouseButtonPress) {
        pressedLink_ = link;
        return false;
    }
    // Taken and cleared at once, so one press serves for one release. Comparing the addresses
    // rules out a drag from one link to another, and the selection test rules out a drag that
    // marks part of a link.
    const QString pressed = std::exchange(pressedLink_, QString());
    if (link.isEmpty() || link != pressed || chatMemo_->textCursor().hasSelection())
        return false;
    const QUrl target = QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode);
    if (target.isValid() &&
        (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https")))
        OpenAddress(target);
    return false;
}

void TChatForm::closeEvent(QCloseEvent* event)
{
    // The size is saved first, so it is kept even when the log write fails and the window stays
    // open. closed() is emitted only once the conversation is written or there was nothing to
    // write.
    WriteSize();
    if (!WriteConversation()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

bool TChatForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only keys that MsgEditKeyDown handles stop here; the others go on to the input line. The
    // focus and mouse cases below react to an event without swallowing it.
    if (watched == msgEdit_ && event->type() == QEvent::KeyPress &&
        MsgEditKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    if (watched == chatMemo_ && event->type() == QEvent::FocusOut)
        ChatMemoExit();
    if (watched == chatMemo_->viewport())
        LinkEvent(event);
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched))
        return true; // the send button
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
