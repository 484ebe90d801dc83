/*
 * Lets the user browse chat logs: a list of logs on one side, and beside it a text view that holds
 * only a run of neighbouring blocks of the chosen log. LoadFile clears the view and has Ask send a
 * request to the reader; the answer returns to Delivered, whose Insert puts it in and trims the
 * far end. Scrolling near an end of the text asks for the next block there, while Find and a match
 * to be marked ask for more from Delivered. A generation number ties answers to the current log,
 * so Delivered drops those requested before the view moved on. Saving and printing don't use the
 * view's text: they read the whole log again through ForEachBlock.
 */
#include "conversations/ui/HistoryUnit.h"

#include "config/WireText.h"
#include "conversations/ChatStamp.h"
#include "conversations/HistoryColours.h"
#include "conversations/HistoryFileList.h"
#include "conversations/HistoryLog.h"
#include "conversations/ui/HistorySearchUnit.h"
#include "conversations/ui/PrinterSetup.h"
#include "formats/CodePage.h"
#include "formats/RtfWriter.h"
#include "formats/ui/RtfExport.h"
#include "formats/ui/RtfReader.h"
#include "images/ui/ImageList.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/SaveDialog.h"
#include "platform/ui/ShownColour.h"
#include "platform/ui/WindowFont.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPrinter>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace vorn {
namespace {

// An entry is as wide as its name and a character either side, so that the list scrolls to
// the longest name, and 16 pixels high.
class TFileListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics& metrics = option.fontMetrics;
        return QSize(metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) +
                         2 * metrics.averageCharWidth(),
                     16);
    }
};

// With the plain-text filter ".txt", otherwise ".rtf"; a path whose fourth character from the
// end is a point keeps its own extension, whatever the filter.
QString PathWithSaveExtension(const QString& path, const QString& extension)
{
    // The length test keeps the index from going below zero. "a.txt" has its point fourth from the
    // end and stays as it is, while "notes.html" has an "h" there and becomes "notes.html.rtf"
    // under the rich text filter.
    if (path.size() >= 4 && path.at(path.size() - 4) == QLatin1Char('.'))
        return path;
    return path + extension;
}

// The view's text, a line per paragraph, each ended by CR LF as in the program's other files.
QByteArray PlainTextFile(const QTextDocument& document)
{
    QByteArray out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        // A line break inside a paragraph comes out of the block as a Unicode line separator, so
        // it's turned into the same CR LF that ends a paragraph. An empty document still has one
        // block and gives a single CR LF.
        text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        out += text.toUtf8();
        out += "\r\n";
    }
    return out;
}

// Delivered compares the label with this same text to decide whether to clear it, so that a place
// shown by Find isn't wiped. Setting and testing must therefore both go through here.
QString ReadingEarlier()
{
    return QStringLiteral("Reading earlier conversations...");
}

// The conversation's date in a chat window's header line, "--------------- date ---------------".
QString HeaderDate(const QString& line)
{
    static const QString kDashes = QStringLiteral("---------------");
    // A run of 15 to 30 dashes both starts and ends with the dashes though nothing stands between
    // them. The length test turns it away, so a header needs at least 31 characters; other lines
    // give an empty string.
    if (!line.startsWith(kDashes) || !line.endsWith(kDashes) || line.size() <= 2 * kDashes.size())
        return {};
    return line.mid(kDashes.size(), line.size() - 2 * kDashes.size()).trimmed();
}

// A block of the log as the view shows it.
void FillLike(QTextDocument& target, const QTextDocument& view, const TRtfDocument& block)
{
    // Insert passes Show() to fit colours to the palette; here no such function is given, as the
    // result is meant for a file and not for the screen.
    target.setDefaultFont(view.defaultFont());
    SetRtfDocument(target, block);
}

// Keeps the line at the top of the view where it is while blocks come or go above it.
class TViewAnchor
{
public:
    explicit TViewAnchor(QTextEdit& edit) : edit_(edit)
    {
        // Remembers the paragraph at the top and how far the view is scrolled into it, so the
        // anchor must be made before the text changes. If paragraph 3 begins at 60 and the bar
        // stands at 70, the offset is 10. After 40 paragraphs are put in above, Restore(40) looks
        // up paragraph 43 and scrolls to its new top plus 10.
        const QTextBlock top = edit.cursorForPosition(QPoint(0, 0)).block();
        number_ = top.blockNumber();
        offset_ = edit.verticalScrollBar()->value() - Top(top);
    }
    void Restore(int shift)
    {
        QTextDocument* document = edit_.document();
        // The remembered paragraph may itself have been cut. With paragraph 5 at the top and 40
        // removed above, the sum is -35, and the view goes to the first paragraph left.
        const int number = std::clamp(number_ + shift, 0, document->blockCount() - 1);
        const int top = Top(document->findBlockByNumber(number)) + offset_;
        QScrollBar* bar = edit_.verticalScrollBar();
        // The scroll bar's range follows the layout, which may not have reached that far yet.
        const int height = int(document->documentLayout()->documentSize().height());
        if (bar->maximum() < top)
            bar->setRange(0, std::max(top, height - edit_.viewport()->height()));
        bar->setValue(top);
    }

private:
    int Top(const QTextBlock& block) const
    {
        return int(edit_.document()->documentLayout()->blockBoundingRect(block).top());
    }

    QTextEdit& edit_;
    int number_ = 0;
    int offset_ = 0;
};

} // namespace

THistoryForm::THistoryForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      reader_(std::make_unique<THistoryReader>(
          [this](THistoryReader::TResult& result) { Delivered(result); }))
{
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral("History"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(500, 400);
    setFont(WindowFont());

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("Toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const auto addButton = [toolbar](const char* name, const QString& caption, int image) {
        QAction* a = toolbar->addAction(ImageIcon(image), caption);
        a->setObjectName(QString::fromLatin1(name));
        // The captions end in a space for the toolbar's sake, which the tooltip doesn't need.
        a->setToolTip(caption.trimmed());
        return a;
    };
    QAction* del = addButton("DeleteButton", QStringLiteral("Delete "), kImgDelete);
    toolbar->addSeparator();
    QAction* save = addButton("SaveButton", QStringLiteral("Save "), kImgSave);
    QAction* print = addButton("PrintButton", QStringLiteral("Print "), kImgPrint);
    toolbar->addSeparator();
    auto* label = new QLabel(QStringLiteral(" Find: "), toolbar);
    label->setObjectName(QStringLiteral("TBXLabelItem1"));
    toolbar->addWidget(label);
    findEdit_ = new QLineEdit(toolbar);
    findEdit_->setObjectName(QStringLiteral("FindEdit"));
    findEdit_->setFixedWidth(150);
    toolbar->addWidget(findEdit_);
    auto* find = new QAction(ImageIcon(kImgFind), QStringLiteral("Find "), this);
    find->setObjectName(QStringLiteral("FindButton"));
    find->setToolTip(QStringLiteral("Find"));
    // The toolbar shows text beside its icons, so an action added to it directly would do the
    // same. A button of its own lets this one show the icon alone.
    auto* findButton = new QToolButton(toolbar);
    findButton->setDefaultAction(find);
    findButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->addWidget(findButton);
    // Its caption alone, beside the field, so that the toolbar still fits the browser's width.
    auto* findAll = new QAction(QStringLiteral("All"), this);
    findAll->setObjectName(QStringLiteral("FindAllButton"));
    findAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    findAll->setShortcutContext(Qt::WindowShortcut);
    findAll->setToolTip(QStringLiteral("Find in all logs (Ctrl+Shift+F)"));
    auto* findAllButton = new QToolButton(toolbar);
    findAllButton->setObjectName(QStringLiteral("FindAllToolButton"));
    findAllButton->setDefaultAction(findAll);
    findAllButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->addWidget(findAllButton);
    addAction(findAll); // the shortcut works wherever the focus is in the browser
    // Under the text: where Find found its match, or what is being read.
    findPlace_ = new QLabel(this);
    findPlace_->setObjectName(QStringLiteral("FindPlace"));
    findPlace_->setTextFormat(Qt::PlainText);
    findPlace_->setContentsMargins(2, 4, 2, 0);

    files_ = new THistoryFileListModel(this);
    fileList_ = new QListView(this);
    fileList_->setObjectName(QStringLiteral("FileList"));
    fileList_->setModel(files_);
    fileList_->setItemDelegate(new TFileListDelegate(fileList_));
    fileList_->setSelectionMode(QAbstractItemView::SingleSelection);
    fileList_->setUniformItemSizes(true);
    fileList_->viewport()->installEventFilter(this);

    historyMemo_ = new QTextEdit(this);
    historyMemo_->setObjectName(QStringLiteral("HistoryMemo"));
    historyMemo_->setReadOnly(true);
    historyMemo_->setAcceptRichText(false);
    historyMemo_->setFrameShape(QFrame::NoFrame);
    historyMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With undo on, the document would keep a record of the blocks put in and cut out while
    // scrolling, and memory would grow in spite of the trimming.
    historyMemo_->document()->setUndoRedoEnabled(false);
    FollowPalette(
        *historyMemo_,
        [](QPalette& p) {
            // Text of no colour of its own (another writer's log) in the logs' default colour.
            const TRtfColour automatic = HistoryColours().at(HistoryDefault);
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
                p.setColor(g, QPalette::Text,
                           ShownColour(QColor(automatic.red, automatic.green, automatic.blue),
                                       p.color(g, QPalette::Base)));
            // The match Find selects stays visible while the find field has the focus.
            p.setColor(QPalette::Inactive, QPalette::Highlight,
                       p.color(QPalette::Active, QPalette::Highlight));
            p.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       p.color(QPalette::Active, QPalette::HighlightedText));
        },
        [this] { ShowFileColours(*historyMemo_->document(), Show()); });

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(fileList_);
    splitter->addWidget(historyMemo_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Of the window's 500 pixels, the two margins take 16, the list 137 and the handle 5, which
    // leaves 342 for the text.
    splitter->setSizes({137, 500 - 16 - 137 - 5});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(findPlace_);

    // Near either end of what is shown, the next block there is read.
    QScrollBar* bar = historyMemo_->verticalScrollBar();
    // Both signals are needed. When a block is too short to fill the view, the bar can stay at the
    // same value while only its range changes, and no value change would ask for the next block.
    connect(bar, &QScrollBar::valueChanged, this, [this] { ReadOnIfNear(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { ReadOnIfNear(); });
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { LogChanged(); });

    connect(del, &QAction::triggered, this, [this] { DeleteButtonClick(); });
    connect(save, &QAction::triggered, this, [this] { SaveButtonClick(); });
    connect(print, &QAction::triggered, this, [this] { PrintButtonClick(); });
    connect(find, &QAction::triggered, this, [this] { FindButtonClick(); });
    connect(findAll, &QAction::triggered, this, [this] { FindAllButtonClick(); });
    connect(findEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { findText_ = t; });
    // Enter in the field finds the next match, as the button does.
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { FindButtonClick(); });
    connect(fileList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // listing_ is set while the code itself changes the selection, so that only a choice made
        // by the user loads a log from here.
        if (!listing_)
            FileListClick();
    });
    // A click on the entry already chosen loads it again: the view may show another log by now.
    connect(fileList_, &QAbstractItemView::clicked, this, [this] {
        if (pressedOnSelection_)
            FileListClick();
    });
}

THistoryForm::~THistoryForm()
{
    reader_.reset(); // before the view it hands its blocks to
}

void THistoryForm::FormCreate(const QString& folder)
{
    // The model must know the folder before ReadFileList rescans, and the folder is made first so
    // that there is one to list.
    files_->SetFolder(folder);
    MakeHistoryFolder(folder);
    ReadFileList();
}

QString THistoryForm::Folder() const
{
    return files_->Folder();
}

// Listing again chooses nothing, and loads nothing: the view keeps what it shows.
void THistoryForm::ReadFileList()
{
    // Clearing the selection emits selectionChanged. Without the guard that would reach
    // FileListClick, which empties the view when nothing is selected.
    const QScopedValueRollback guard(listing_, true);
    files_->Rescan();
    fileList_->selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
}

int THistoryForm::SelectedRow() const
{
    const QModelIndexList selected = fileList_->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

QString THistoryForm::SelectedPath() const
{
    const int row = SelectedRow();
    return row >= 0 ? files_->PathAt(row) : QString();
}

QString THistoryForm::SelectedName() const
{
    const int row = SelectedRow();
    return row >= 0 ? files_->At(row).shown : QString();
}

// The file is opened here only to find out whether it can be read, before the view is touched: on
// failure the message is shown and the log on display stays. True means that the log's end has
// been asked for, not that its text is there yet; that comes through Delivered.
bool THistoryForm::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(this, kCaptionError,
                    QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()),
                    MsgIcon::Error);
        return false;
    }
    file.close();
    ClearShown();
    path_ = path;
    watcher_->addPath(path_);
    Ask(TWant::End);
    return true;
}

bool THistoryForm::ShowLogAt(const QString& path, qint64 offset)
{
    if (!LoadFile(path))
        return false;
    // Set before Ask, which copies it into the request. A negative offset counts as the log's
    // start.
    at_ = std::max<qint64>(offset, 0);
    ++generation_; // instead of the end LoadFile asked for
    Ask(TWant::At);
    Present();
    return true;
}

// Puts the form in the state of no log at all, which LoadFile builds on. The old path must leave
// the watcher before it's forgotten. Because mark_ is reset here too, a caller that wants a match
// marked has to set it after loading.
void THistoryForm::ClearShown()
{
    ++generation_; // what is being read is for the view no more
    reading_ = TWant::Nothing;
    finding_ = TFindWait::Nothing;
    if (!path_.isEmpty())
        watcher_->removePath(path_);
    path_.clear();
    // Not known until an answer brings it. Tests against it therefore use max(headerEnd_, 0), so
    // that -1 doesn't put the earliest position before the file's beginning.
    headerEnd_ = -1;
    size_ = 0;
    shown_.clear();
    starts_.clear();
    historyMemo_->clear();
    findPlace_->clear();
    mark_.reset();
}

bool THistoryForm::Reading() const
{
    return reading_ != TWant::Nothing;
}

qint64 THistoryForm::ShownStart() const
{
    return shown_.empty() ? 0 : shown_.front().start;
}

qint64 THistoryForm::ShownEnd() const
{
    return shown_.empty() ? 0 : shown_.back().end;
}

void THistoryForm::SetBlockLimits(const THistoryBlockLimits& limits, qint64 shownBytes)
{
    // Only stored: blocks already shown keep their size. The limits go with the next request and
    // also cut the blocks for saving and printing, while shownBytes is used by Insert when it next
    // trims.
    limits_ = limits;
    shownBytes_ = shownBytes;
}

bool THistoryForm::AtEarliest() const
{
    // An empty view counts as being at both ends. Callers rely on this: Ask takes the front or
    // back of shown_ for the neighbouring blocks, and there is none to take then.
    return shown_.empty() || shown_.front().start <= std::max<qint64>(headerEnd_, 0);
}

bool THistoryForm::AtLatest() const
{
    return shown_.empty() || shown_.back().end >= size_;
}

// Turns what is wanted into a byte range, or a position to look from, using the state at this
// moment. Earlier, Later and Grown need at least one shown block. What was asked is kept in
// reading_, from which Delivered learns what kind of answer it has.
void THistoryForm::Ask(TWant want)
{
    THistoryReader::TRequest request;
    request.generation = generation_;
    request.path = path_;
    request.headerEnd = headerEnd_;
    request.limits = limits_;
    if (want == TWant::Earlier) {
        request.end = shown_.front().start;
        // Known already when the view let go of it.
        const auto known = std::lower_bound(starts_.begin(), starts_.end(), request.end);
        // starts_ is sorted, so the entry before the shown start is where the previous block
        // begins. With starts 1000, 5000 and 9000 and the view beginning at 9000, the request runs
        // from 5000 to 9000. If nothing is known before it, start is left unset.
        if (known != starts_.begin())
            request.start = *std::prev(known);
    } else if (want == TWant::Later) {
        request.start = shown_.back().end;
        // The next known start after the shown end becomes the end of the request, so that a block
        // let go of is cut at the same place when it comes back.
        const auto next = std::upper_bound(starts_.begin(), starts_.end(), request.start);
        if (next != starts_.end())
            request.end = *next;
        else
            request.forward = true; // shown from the middle: its end is found on the way
    } else if (want == TWant::At) {
        request.at = at_;
    } else if (want == TWant::Grown) {
        // What was appended may carry on from the last block, so that block is read again from its
        // own start, and Insert replaces it.
        request.start = shown_.back().start;
    }
    reading_ = want;
    if (want == TWant::Earlier)
        findPlace_->setText(ReadingEarlier());
    reader_->Request(std::move(request));
}

void THistoryForm::Delivered(THistoryReader::TResult& result)
{
    // An answer for an earlier generation leaves everything as it is, reading_ included, since
    // that describes a newer request or none.
    if (result.generation != generation_)
        return;
    const TWant want = reading_;
    // Reset before the rest, because the steps below may ask again and set it anew; clearing it
    // later would forget that request.
    reading_ = TWant::Nothing;
    if (findPlace_->text() == ReadingEarlier())
        findPlace_->clear();
    if (!result.error.isEmpty()) {
        finding_ = TFindWait::Nothing;
        ShowMessage(this, kCaptionError, result.error, MsgIcon::Error);
        return;
    }
    headerEnd_ = result.headerEnd;
    // Other answers leave size_ alone. If the log has grown meanwhile, LogChanged sees it by
    // comparing the file's length with size_, and taking the new length here would hide the growth
    // from it.
    if (want == TWant::End || want == TWant::Grown || want == TWant::At)
        size_ = result.size;
    // Both ends are where blocks begin (the end, unless it is the log's).
    for (const qint64 start : {result.block.start, result.block.end}) {
        // Inserted in order and without duplicates, as the binary searches in Ask need. The log's
        // end is left out because it isn't a block's beginning and moves when the log grows.
        const auto known = std::lower_bound(starts_.begin(), starts_.end(), start);
        if (start < result.size && (known == starts_.end() || *known != start))
            starts_.insert(known, start);
    }

    {
        // The view's changes on the way would ask for more before the bookkeeping is done.
        const QScopedValueRollback guard(inserting_, true);
        Insert(want, result.block.document, result.block.start, result.block.end);
    }
    if (mark_ && (want == TWant::At || want == TWant::Later)) {
        // Not in what came: the next part, until the log's end.
        if (MarkAt(*mark_) || AtLatest())
            mark_.reset();
        else
            Ask(TWant::Later);
    }
    if (finding_ != TFindWait::Nothing) {
        // Taken out before the search goes on, since FindOn sets it again when it needs yet
        // another block.
        const TFindWait wait = std::exchange(finding_, TFindWait::Nothing);
        if (wait == TFindWait::Earlier && want == TWant::Earlier) {
            // Find goes on from the top of what was shown before.
            QTextCursor caret(historyMemo_->document());
            // If the new block has 40 paragraphs, they are numbers 0 to 39 and the old text begins
            // at 40. With the caret there, the backward search covers just what has come in. After
            // a waiting click the caret stays where the user had it.
            caret.setPosition(
                historyMemo_->document()->findBlockByNumber(shown_.front().blocks).position());
            historyMemo_->setTextCursor(caret);
        }
        FindOn();
    }
    // Calls made while inserting_ was set returned at once, so the scroll position is looked at
    // again here. That repeats with later answers until there is enough text around the view or
    // the log's ends are reached.
    ReadOnIfNear();
}

// Keeps shown_ and the document in step: the paragraph counts in shown_ add up to the document's,
// in the same order. DropFirst, DropLast and Delivered find the borders between blocks from these
// counts alone, so text must not change without them.
void THistoryForm::Insert(TWant want, const TRtfDocument& document, qint64 start, qint64 end)
{
    QTextDocument& target = *historyMemo_->document();
    QScrollBar* bar = historyMemo_->verticalScrollBar();
    const auto shownBytes = [this] {
        qint64 bytes = 0;
        for (const TShownBlock& b : shown_)
            bytes += b.end - b.start;
        return bytes;
    };
    if (want == TWant::Grown && shown_.size() > 1) {
        // Noted before DropLast, which shortens the text and with it the bar's range. A reader who
        // was at the end is taken to the new end; one who had scrolled up isn't moved there. The
        // old last block goes and its longer version is then added like a later one.
        atBottom_ = bar->value() >= bar->maximum();
        DropLast();
        want = TWant::Later;
    } else if (want == TWant::Grown) {
        atBottom_ = bar->value() >= bar->maximum();
        // The only block shown is the one that was read again, so its new version replaces the
        // whole text.
        want = TWant::End;
    } else {
        atBottom_ = want == TWant::End;
    }

    if (want == TWant::End || want == TWant::At) {
        SetRtfDocument(target, document, true, Show());
        shown_ = {TShownBlock{start, end, target.blockCount()}};
        if (want == TWant::At) {
            historyMemo_->moveCursor(QTextCursor::Start);
            bar->setValue(0);
        }
    } else if (want == TWant::Earlier) {
        TViewAnchor anchor(*historyMemo_);
        const int before = target.blockCount();
        PrependRtfDocument(target, document, true, Show());
        // The count is the difference in paragraphs, for example 160 after and 120 before gives
        // 40. The same number tells the anchor how far the old paragraphs have moved down.
        shown_.push_front(TShownBlock{start, end, target.blockCount() - before});
        anchor.Restore(shown_.front().blocks);
        // Trims at the end away from the reader, measured in bytes of the log. With a limit of 300
        // and blocks of 100, 120 and 150, the sum of 370 is too much, the last goes and 220
        // remain. One block stays even if it alone is over the limit.
        while (shown_.size() > 1 && shownBytes() > shownBytes_)
            DropLast();
    } else {
        const int before = target.blockCount();
        AppendRtfDocument(target, document, true, Show());
        shown_.push_back(TShownBlock{start, end, target.blockCount() - before});
        while (shown_.size() > 1 && shownBytes() > shownBytes_)
            DropFirst();
    }
    if (atBottom_) {
        historyMemo_->moveCursor(QTextCursor::End);
        bar->setValue(bar->maximum());
    }
}

void THistoryForm::DropFirst()
{
    TViewAnchor anchor(*historyMemo_);
    const int blocks = shown_.front().blocks;
    QTextDocument& target = *historyMemo_->document();
    QTextCursor cut(&target);
    // A new cursor stands at position 0, so this selects from there to the start of the first
    // paragraph of the second block. There must be a second block, which the callers check.
    cut.setPosition(target.findBlockByNumber(blocks).position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    shown_.pop_front();
    anchor.Restore(-blocks);
}

void THistoryForm::DropLast()
{
    QTextDocument& target = *historyMemo_->document();
    const QTextBlock first = target.findBlockByNumber(target.blockCount() - shown_.back().blocks);
    QTextCursor cut(&target);
    // Begins one position early, at the break that ends the paragraph before. Otherwise an empty
    // paragraph would be left behind and the counts in shown_ would no longer match. This too
    // needs more than one block; no anchor is needed, as the cut is at the far end below.
    cut.setPosition(first.position() - 1);
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    shown_.pop_back();
}

void THistoryForm::ReadOnIfNear()
{
    if (reading_ != TWant::Nothing || shown_.empty() || inserting_)
        return;
    const QScrollBar* bar = historyMemo_->verticalScrollBar();
    // One view's height counts as near. With a height of 300 and a maximum of 2000, a value up to
    // 300 asks for the block before, and one from 1700 on for the block after. If both hold, the
    // earlier block comes first and the other follows after its delivery.
    const int margin = historyMemo_->viewport()->height();
    if (bar->value() <= margin && !AtEarliest())
        Ask(TWant::Earlier);
    else if (bar->value() >= bar->maximum() - margin && !AtLatest())
        Ask(TWant::Later);
}

// A chat window closing appends to the log by writing it anew and renaming it over the old one,
// so the watch ends with each change and is set again.
void THistoryForm::LogChanged()
{
    if (path_.isEmpty())
        return;
    const QFileInfo info(path_);
    if (!info.isFile())
        return; // gone: the view keeps what it shows
    watcher_->addPath(path_);
    const qint64 size = info.size();
    // Only the length is compared, so a change that leaves it the same reads nothing.
    if (size == size_)
        return;
    if (size < size_ || shown_.empty()) {
        LoadFile(path_); // not appended to: read anew
        return;
    }
    if (!AtLatest()) {
        size_ = size; // the last block reaches the new end when the view comes back to it
        return;
    }
    ++generation_; // a block being read may be from before the change
    Ask(TWant::Grown);
}

TShowColour THistoryForm::Show() const
{
    // The palette is looked up at each call and not when the function is made, so colours follow
    // the palette the view has at that moment.
    return [memo = historyMemo_](const QColor& file) {
        return ShownColour(file, memo->palette(), QPalette::Base);
    };
}

void THistoryForm::Present()
{
    // Showing a hidden window leads through showEvent to ReadFileList, which leaves the list with
    // nothing selected. The text stays.
    show();
    raise();
    activateWindow();
}

// False means there is no folder or no log for this user, and nothing has changed. True means the
// log exists, even if it couldn't be opened, in which case LoadFile has already told the user.
bool THistoryForm::ShowUserHistory(const QByteArray& user)
{
    const QString folder = Folder();
    if (folder.isEmpty())
        return false;
    // Found without regard to letter case, as on the file system the logs came from.
    const QString path = HistoryFilePath(folder, user);
    if (!QFileInfo(path).isFile())
        return false;
    if (LoadFile(path)) {
        setWindowTitle(PlainWindowTitle(QStringLiteral("History: ") + WireToDisplay(user)));
        Present();
    }
    return true;
}

void THistoryForm::ShowEmpty()
{
    setWindowTitle(QStringLiteral("History"));
    ClearShown();
    Present();
}

bool THistoryForm::ShowLogAt(const QString& fileName, const THistoryLogPosition& at)
{
    const QString folder = Folder();
    const QString path = folder + QLatin1Char('/') + fileName;
    if (folder.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const auto rowOf = [this, &fileName] {
        for (int row = 0; row < files_->Count(); ++row) {
            if (files_->At(row).fileName == fileName)
                return row;
        }
        return -1;
    };
    int row = rowOf();
    // If the second look fails as well, row stays -1; the log is then still shown, with no entry
    // chosen for it.
    if (row < 0) { // a log written since the list was read
        ReadFileList();
        row = rowOf();
    }
    {
        // Without the guard, choosing the entry would load the log from its end through
        // FileListClick before the part with the match is asked for.
        const QScopedValueRollback guard(listing_, true);
        fileList_->selectionModel()->setCurrentIndex(row >= 0 ? files_->index(row) : QModelIndex(),
                                                     QItemSelectionModel::ClearAndSelect);
    }
    if (row >= 0)
        fileList_->scrollTo(files_->index(row));
    // The part of the log from the conversation holding the match's paragraph on.
    if (ShowLogAt(path, at.near)) {
        setWindowTitle(PlainWindowTitle(QStringLiteral("History: ") + HistoryShownName(fileName)));
        // Set only after loading, which clears any earlier mark. Delivered then tries it on what
        // arrives and drops it when the match is selected or the log's end is reached.
        mark_ = at;
    }
    return true;
}

// The match's paragraph is found by its conversation's header among the paragraphs shown (or
// from the log's start, before the first header). A position beyond the log as it reads now (it
// has changed since) marks what is left of it.
bool THistoryForm::MarkAt(const THistoryLogPosition& at)
{
    QTextDocument* document = historyMemo_->document();
    int number = -1;
    if (at.stamp.isEmpty()) {
        // Without a stamp the paragraph is counted from the log's beginning, which works only
        // while the shown text starts there. Otherwise number stays -1 and the answer is false.
        if (!shown_.empty() && ShownStart() <= std::max<qint64>(headerEnd_, 0))
            number = at.inConversation;
    } else {
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
            // The length and the first dash are cheap to test and spare most lines the parsing of
            // a stamp.
            if (b.length() < 80 && b.text().startsWith(QLatin1Char('-')) &&
                ConversationHeaderStamp(b.text()) == at.stamp) {
                // The header itself counts as 0: with the header at paragraph 12 and
                // inConversation 3, the match is in paragraph 15. If that lies past the shown
                // text, the block is invalid and Delivered goes on to the next part.
                number = b.blockNumber() + at.inConversation;
                break;
            }
        }
    }
    const QTextBlock block = document->findBlockByNumber(number);
    if (number < 0 || !block.isValid())
        return false;
    // A block's length includes its closing break, so last is the position after the final
    // character. For a block at 100 with length 21, last is 120: offset 5 and length 4 select 105
    // to 109, while offset 50 is held at 120 and selects nothing.
    const int last = block.position() + block.length() - 1;
    const int start = std::min(block.position() + std::max(at.offset, 0), last);
    QTextCursor match(document);
    match.setPosition(start);
    match.setPosition(std::min(start + std::max(at.length, 0), last), QTextCursor::KeepAnchor);
    historyMemo_->setTextCursor(match);
    historyMemo_->ensureCursorVisible();
    historyMemo_->setFocus();
    return true;
}

void THistoryForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored.
    // Listing again then would take away the user's selection for no reason.
    if (!event->spontaneous())
        ReadFileList();
}

bool THistoryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fileList_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QModelIndex index =
            fileList_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Must be noted at the press, before the list handles it: when clicked arrives, the entry
        // is selected in either case. Without this, a click on a new entry would load the log
        // twice, once for the selection and once for the click. The event is then passed on as
        // usual.
        pressedOnSelection_ = index.isValid() && fileList_->selectionModel()->isSelected(index);
    }
    return QWidget::eventFilter(watched, event);
}

void THistoryForm::FileListClick()
{
    const QString path = SelectedPath();
    // A listed log may have been deleted since, so the file is looked for again. If it's gone, or
    // nothing is selected, the view is emptied.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        if (LoadFile(path))
            setWindowTitle(PlainWindowTitle(QStringLiteral("History: ") + SelectedName()));
    } else {
        ClearShown();
    }
}

void THistoryForm::DeleteButtonClick()
{
    // Goes by the entry selected in the list and not by path_: ShowUserHistory can show a log
    // without selecting it.
    const QString path = SelectedPath();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (ShowMessage(this, kCaptionConfirmation,
                    QStringLiteral("Do you really want to delete selected user's history?"),
                    MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return;
    QFile file(path);
    if (!file.remove()) {
        ShowMessage(this, kCaptionError,
                    QStringLiteral("Cannot delete file \"%1\". %2").arg(path, file.errorString()),
                    MsgIcon::Error);
        return;
    }
    RemoveEmptyLogFolders(Folder(), path);
    ReadFileList();
    ClearShown();
}

void THistoryForm::FindButtonClick()
{
    // The block on its way will change the text, and with it the caret, so the search waits and
    // Delivered starts it. An empty search text needn't wait, as there is nothing to look for.
    if (reading_ != TWant::Nothing && !findText_.isEmpty()) {
        finding_ = TFindWait::Click; // goes on once the block is in
        return;
    }
    FindOn();
}

// From the caret back to the log's beginning, the newest match first, as the view opens at the
// log's end.
void THistoryForm::FindOn()
{
    QTextDocument* document = historyMemo_->document();
    QTextCursor caret = historyMemo_->textCursor();
    // Before the start of the selection, so that the match just found is not found again.
    const int from = caret.hasSelection() ? caret.selectionStart() : caret.position();
    const QTextCursor found = findText_.isEmpty()
                                  ? QTextCursor()
                                  : document->find(findText_, from, QTextDocument::FindBackward);
    if (!found.isNull()) {
        historyMemo_->setFocus();
        QTextCursor match(document);
        match.setPosition(found.selectionStart());
        match.setPosition(found.selectionStart() + int(findText_.size()), QTextCursor::KeepAnchor);
        historyMemo_->setTextCursor(match);
        ShowFindPlace(found.selectionStart());
        return;
    }
    // No match in what is shown, but the log goes further back. One more block is read and
    // Delivered calls this again, block by block, until there is a match or the beginning is
    // reached.
    if (!findText_.isEmpty() && !AtEarliest()) {
        finding_ = TFindWait::Earlier;
        findPlace_->setText(ReadingEarlier());
        QTextCursor top(document);
        historyMemo_->setTextCursor(top);
        Ask(TWant::Earlier);
        return;
    }
    findPlace_->clear();
    ShowMessage(this, kCaptionInformation, QStringLiteral("Beginning of document reached."),
                MsgIcon::Information);
    // The next Find starts at the log's end again.
    if (AtLatest()) {
        caret.movePosition(QTextCursor::End);
        historyMemo_->setTextCursor(caret);
    } else {
        LoadFile(path_);
    }
}

void THistoryForm::ShowFindPlace(int position)
{
    const QTextDocument& document = *historyMemo_->document();
    // Walks up from the match to the nearest header line, which names the conversation it belongs
    // to. If that header is in a part not shown, the label is cleared.
    for (QTextBlock block = document.findBlock(position); block.isValid();
         block = block.previous()) {
        const QString date = HeaderDate(block.text());
        if (!date.isEmpty()) {
            findPlace_->setText(QStringLiteral("In the conversation of ") + date);
            return;
        }
    }
    findPlace_->clear();
}

void THistoryForm::FindAllButtonClick()
{
    if (searchForm_ == nullptr) {
        // Made at the first use and kept, so its results are still there when it's opened again.
        // The browser is its parent and deletes it.
        searchForm_ = new THistorySearchForm(
            [this] {
                QList<THistorySearchLog> logs;
                const QString folder = Folder();
                if (folder.isEmpty())
                    return logs;
                // In the order the browser lists them.
                for (const THistoryFileEntry& entry : HistoryFileEntries(HistoryLogFiles(folder)))
                    logs.append(
                        {entry.shown, entry.fileName, folder + QLatin1Char('/') + entry.fileName});
                return logs;
            },
            this);
        connect(searchForm_, &THistorySearchForm::matchChosen, this,
                [this](const QString& fileName, const THistoryLogPosition& at) {
                    ShowLogAt(fileName, at);
                });
    }
    // A new text in the find field starts a search at once. An empty or unchanged one only brings
    // the window forward, leaving a running search and its results alone.
    const bool fresh = !findText_.isEmpty() && findText_ != searchForm_->QueryEdit()->text();
    if (fresh)
        searchForm_->SetQuery(findText_);
    searchForm_->show();
    searchForm_->raise();
    searchForm_->activateWindow();
    if (fresh)
        searchForm_->FindClick();
    else
        searchForm_->QueryEdit()->setFocus();
}

void THistoryForm::SaveButtonClick()
{
    const TSaveDialogAnswer answer =
        ExecSaveDialog(this, TSaveDialogRequest{SelectedName(),
                                                {QStringLiteral("Plain text (*.txt)"),
                                                 QStringLiteral("Rich Text Format (*.rtf)")}});
    if (!answer.accepted || answer.path.isEmpty())
        return;
    // The filters count from 1, in the order given in the request above.
    const bool plain = answer.filterIndex == 1;
    const QString path =
        PathWithSaveExtension(answer.path, plain ? QStringLiteral(".txt") : QStringLiteral(".rtf"));
    // The dialog asked about the name it was given, not about the one with the extension.
    if (path != answer.path && QFileInfo::exists(path) &&
        ShowMessage(this, kCaptionConfirmation,
                    QStringLiteral("%1 already exists.\nDo you want to replace it?")
                        .arg(QFileInfo(path).fileName()),
                    MsgIcon::Warning, MsgButtons::YesNo) != MsgResult::Yes)
        return;

    const auto failed = [this, &path](const QString& reason) {
        ShowMessage(this, kCaptionError,
                    QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason),
                    MsgIcon::Error);
    };
    // The whole log, a block at a time: as rich text, the paragraphs go to a temporary first, as
    // the colour table before them is known only once every block is read.
    QSaveFile file(path);
    QTemporaryFile body;
    if (!file.open(QIODevice::WriteOnly) || (!plain && !body.open())) {
        // If the file is open, it must have been the temporary that failed, so the reason is taken
        // from there.
        failed(file.isOpen() ? body.errorString() : file.errorString());
        return;
    }
    TRtfDocument whole;
    whole.colours = HistoryColours();
    qsizetype paragraphs = 0;
    bool written = true;
    const bool read = ForEachBlock([&](const TRtfDocument& block) {
        QTextDocument shown;
        FillLike(shown, *historyMemo_->document(), block);
        if (plain) {
            written = written && file.write(PlainTextFile(shown)) >= 0;
            return;
        }
        // Each part starts from the colours gathered so far and hands its table on, because all
        // paragraphs refer to the one table in the file's header.
        TRtfDocument part = RtfFromTextDocument(shown, whole.colours);
        // Once a write has failed, the later ones are skipped, though the remaining blocks are
        // still read. The failure is reported once, at the end.
        written = written && body.write(WriteRtfParagraphs(part)) >= 0;
        paragraphs += part.paragraphs.size();
        whole.colours = std::move(part.colours);
        whole.fontName = part.fontName;
        whole.fontHalfPoints = part.fontHalfPoints;
    });
    // ForEachBlock has already shown the reason, so there is no second message here.
    if (!read) {
        file.cancelWriting();
        return;
    }
    if (!plain && written) {
        // The order matters: header with the finished colour table, opening, paragraphs from the
        // temporary, closing.
        written = file.write(WriteRtfHeader(whole) + WriteRtfBodyOpening()) >= 0;
        // With no paragraphs there is nothing to copy, so the body written for an empty document
        // is used, less the opening that is already in the file.
        if (paragraphs == 0)
            written =
                written && file.write(WriteRtfBody(whole).mid(WriteRtfBodyOpening().size())) >= 0;
        // The temporary stands at its end after writing, so it's rewound first. It's copied
        // 1,048,576 bytes at a time, which keeps a long log out of memory.
        for (body.seek(0); written && !body.atEnd();)
            written = file.write(body.read(1 << 20)) >= 0;
        written = written && file.write(WriteRtfClosing()) >= 0;
    }
    // After a failed write, commit isn't called and the unfinished output is discarded with the
    // QSaveFile.
    if (!written || !file.commit())
        failed(file.errorString());
}

// Hands over the log's blocks from oldest to newest, reading the file directly and on the calling
// thread, independent of what the view holds. False means that reading failed and the user has
// been told; some blocks may have been handed over by then, so the caller must throw away what it
// has made.
bool THistoryForm::ForEachBlock(const std::function<void(const TRtfDocument&)>& each)
{
    if (path_.isEmpty()) {
        each(TRtfDocument{}); // an empty view
        return true;
    }
    try {
        qint64 size = 0;
        const THistoryByteReader read = FileByteReader(path_, size);
        const qint64 headerEnd = HistoryHeaderEnd(read, size, limits_);
        // Stays a single start at 0 when no header end is found, so the whole log is then one
        // block.
        std::vector<qint64> starts{0};
        if (headerEnd > 0) {
            starts.clear();
            for (qint64 end = size; end > headerEnd;) {
                // Blocks are cut from the end backwards, so the starts come in falling order and
                // are reversed below. With the header ending at 200 and a size of 10000, starts of
                // 7000, 3500 and 200 give the blocks 200 to 3500, 3500 to 7000 and 7000 to 10000.
                end = EarlierBlockStart(read, headerEnd, end, limits_);
                starts.push_back(end);
            }
            std::reverse(starts.begin(), starts.end());
        }
        // Starts are empty when the log ends where its header does. The caller still gets one
        // block, so it has a document to work with.
        if (size == 0 || starts.empty()) {
            each(ReadHistoryBlock(read, 0, 0, size).document);
            return true;
        }
        for (std::size_t i = 0; i < starts.size(); ++i)
            each(ReadHistoryBlock(read, headerEnd, starts[i],
                                  i + 1 < starts.size() ? starts[i + 1] : size)
                     .document);
        return true;
    } catch (const EHistoryError& e) {
        ShowMessage(this, kCaptionError, QString::fromUtf8(e.what()), MsgIcon::Error);
        return false;
    }
}

std::unique_ptr<QTextDocument> THistoryForm::PaperCopy()
{
    // The whole log, held for the printing only; no colour shown for the screen's palette.
    auto whole = std::make_unique<QTextDocument>();
    whole->setDefaultFont(historyMemo_->document()->defaultFont());
    bool first = true;
    // A null result means that reading failed and the message has been shown, so the caller just
    // stops. The first block sets up the document and the others are added after it.
    if (!ForEachBlock([&](const TRtfDocument& block) {
            if (first)
                SetRtfDocument(*whole, block);
            else
                AppendRtfDocument(*whole, block);
            first = false;
        }))
        return nullptr;
    return whole;
}

void THistoryForm::PrintButtonClick()
{
    const QString title = QStringLiteral("VORN: ") + SelectedName() + QStringLiteral(" history");
    QPrinter printer;
    printer.setDocName(title);
    if (!ExecPrinterSetup(this, printer))
        return;
    printer.setDocName(title);
    // Read only once the printer setup is accepted, so cancelling it costs no reading of the log.
    const std::unique_ptr<QTextDocument> paper = PaperCopy();
    if (!paper)
        return;
    paper->print(&printer);
    // print returns nothing, so the printer's state is the only sign of a failed or aborted job.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        ShowMessage(this, kCaptionError, QStringLiteral("Printing failed."), MsgIcon::Error);
}

} // namespace vorn
