#include "conversations/ui/HistoryUnit.h"

#include "config/WireText.h"
#include "conversations/HistoryColours.h"
#include "conversations/HistoryFileList.h"
#include "conversations/HistoryLog.h"
#include "conversations/ui/HistorySearchUnit.h"
#include "conversations/ui/PrinterSetup.h"
#include "formats/ui/RtfExport.h"
#include "formats/ui/RtfReader.h"
#include "images/ui/ImageList.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/SaveDialog.h"
#include "platform/ui/ShownColour.h"
#include "platform/ui/WindowFont.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPrinter>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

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
        text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        out += text.toUtf8();
        out += "\r\n";
    }
    return out;
}

} // namespace

std::unique_ptr<QTextDocument> PaperCopy(const QTextDocument& shown)
{
    std::unique_ptr<QTextDocument> paper(shown.clone());
    ShowFileColours(*paper, {});
    return paper;
}

THistoryForm::THistoryForm(QWidget* parent) : QWidget(parent, Qt::Window)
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
    splitter->setSizes({137, 500 - 16 - 137 - 5});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);

    connect(del, &QAction::triggered, this, [this] { DeleteButtonClick(); });
    connect(save, &QAction::triggered, this, [this] { SaveButtonClick(); });
    connect(print, &QAction::triggered, this, [this] { PrintButtonClick(); });
    connect(find, &QAction::triggered, this, [this] { FindButtonClick(); });
    connect(findAll, &QAction::triggered, this, [this] { FindAllButtonClick(); });
    connect(findEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { findText_ = t; });
    // Enter in the field finds the next match, as the button does.
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { FindButtonClick(); });
    connect(fileList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!listing_)
            FileListClick();
    });
    // A click on the entry already chosen loads it again: the view may show another log by now.
    connect(fileList_, &QAbstractItemView::clicked, this, [this] {
        if (pressedOnSelection_)
            FileListClick();
    });
}

void THistoryForm::FormCreate(const QString& folder)
{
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

bool THistoryForm::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(this, kCaptionError,
                    QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()),
                    MsgIcon::Error);
        return false;
    }
    ReadRtf(*historyMemo_->document(), file.readAll(), true, Show());
    historyMemo_->moveCursor(QTextCursor::Start);
    return true;
}

TShowColour THistoryForm::Show() const
{
    return [memo = historyMemo_](const QColor& file) {
        return ShownColour(file, memo->palette(), QPalette::Base);
    };
}

void THistoryForm::Present()
{
    show();
    raise();
    activateWindow();
}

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
    historyMemo_->clear();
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
    if (row < 0) { // a log written since the list was read
        ReadFileList();
        row = rowOf();
    }
    {
        const QScopedValueRollback guard(listing_, true);
        fileList_->selectionModel()->setCurrentIndex(row >= 0 ? files_->index(row) : QModelIndex(),
                                                     QItemSelectionModel::ClearAndSelect);
    }
    if (row >= 0)
        fileList_->scrollTo(files_->index(row));
    if (LoadFile(path)) {
        setWindowTitle(PlainWindowTitle(QStringLiteral("History: ") + HistoryShownName(fileName)));
        MarkAt(at);
    }
    Present();
    return true;
}

// A position beyond the log as it reads now (it has changed since) marks what is left of it.
void THistoryForm::MarkAt(const THistoryLogPosition& at)
{
    QTextDocument* document = historyMemo_->document();
    const QTextBlock block = document->findBlockByNumber(at.paragraph);
    if (!block.isValid())
        return;
    const int last = block.position() + block.length() - 1;
    const int start = std::min(block.position() + std::max(at.offset, 0), last);
    QTextCursor match(document);
    match.setPosition(start);
    match.setPosition(std::min(start + std::max(at.length, 0), last), QTextCursor::KeepAnchor);
    historyMemo_->setTextCursor(match);
    historyMemo_->ensureCursorVisible();
    historyMemo_->setFocus();
}

void THistoryForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        ReadFileList();
}

bool THistoryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fileList_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QModelIndex index =
            fileList_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        pressedOnSelection_ = index.isValid() && fileList_->selectionModel()->isSelected(index);
    }
    return QWidget::eventFilter(watched, event);
}

void THistoryForm::FileListClick()
{
    const QString path = SelectedPath();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        if (LoadFile(path))
            setWindowTitle(PlainWindowTitle(QStringLiteral("History: ") + SelectedName()));
    } else {
        historyMemo_->clear();
    }
}

void THistoryForm::DeleteButtonClick()
{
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
    historyMemo_->clear();
}

void THistoryForm::FindButtonClick()
{
    QTextDocument* document = historyMemo_->document();
    QTextCursor caret = historyMemo_->textCursor();
    // Past the start of the selection, so that the match just found is not found again.
    if (caret.hasSelection())
        caret.setPosition(caret.selectionStart() + 1);
    const QTextCursor found = document->find(findText_, caret.position());
    if (found.isNull()) {
        ShowMessage(this, kCaptionInformation, QStringLiteral("End of document reached."),
                    MsgIcon::Information);
        caret.setPosition(0);
        historyMemo_->setTextCursor(caret);
        return;
    }
    historyMemo_->setFocus();
    QTextCursor match(document);
    match.setPosition(found.selectionStart());
    match.setPosition(found.selectionStart() + int(findText_.size()), QTextCursor::KeepAnchor);
    historyMemo_->setTextCursor(match);
}

void THistoryForm::FindAllButtonClick()
{
    if (searchForm_ == nullptr) {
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

    const QTextDocument& document = *historyMemo_->document();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(plain ? PlainTextFile(document) : WriteRtf(document, HistoryColours())) < 0 ||
        !file.commit()) {
        ShowMessage(this, kCaptionError,
                    QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()),
                    MsgIcon::Error);
    }
}

void THistoryForm::PrintButtonClick()
{
    const QString title = QStringLiteral("VORN: ") + SelectedName() + QStringLiteral(" history");
    QPrinter printer;
    printer.setDocName(title);
    if (!ExecPrinterSetup(this, printer))
        return;
    printer.setDocName(title);
    PaperCopy(*historyMemo_->document())->print(&printer);
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        ShowMessage(this, kCaptionError, QStringLiteral("Printing failed."), MsgIcon::Error);
}

} // namespace vorn
