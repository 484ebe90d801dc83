#pragma once

#include "conversations/HistoryColours.h"
#include "conversations/HistoryTail.h"
#include "conversations/Links.h"
#include "formats/RtfDocument.h"
#include "formats/ui/RtfReader.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QTextBlock;
class QTextCursor;
class QTextEdit;
class QToolBar;

namespace vorn {

// The conversation's colours: those of the history log it is written to. The window shows each
// in a colour readable on its ground (ShownColour), and writes these.
inline QColor HistoryQColor(HistoryColour index)
{
    const TRtfColour c = HistoryColours().at(index);
    return {c.red, c.green, c.blue};
}
inline const QColor kChatDefaultColour = HistoryQColor(HistoryDefault);
inline const QColor kChatReceivedColour = HistoryQColor(HistoryReceived);
inline const QColor kChatSentColour = HistoryQColor(HistorySent);
inline const QColor kChatSpeakerColour = HistoryQColor(HistorySpeaker);

// What a chat window needs of the rest of the program.
struct TChatHooks
{
    std::function<void(const QByteArray& command)> insertCommand; // a program command, at the head
    // The text to the user, as one command or, for a server that takes less, several.
    std::function<void(const QByteArray& user, const QByteArray& text)> whisper;
    std::function<bool()> offline;                           // the login state is "offline"
    std::function<void(const QByteArray& name)> addEntry;    // as the add-user dialog adds
    std::function<void(const QByteArray& name)> ignore;      // appends to the ignore list
    std::function<void(const QByteArray& name)> openProfile; // the ROC ladder profile page
    // Loads the log at path into the history browser, titled after the user, and shows it.
    std::function<void(const QString& path, const QByteArray& user)> showHistory;
    QString iniPath;       // Vorn.ini, for [ChatForm]
    QString historyFolder; // where the logs are; the window never creates it
};

// "Chat: " + user: the conversation with one user. Created hidden; the caller shows it. Closing
// writes the conversation to the user's history log and destroys the window; a failed write
// keeps it open.
class TChatForm : public QWidget
{
    Q_OBJECT
public:
    enum class Side
    {
        Received,
        Sent
    };

    // openedAt: the header's stamp; none for now. earlier: the end of the user's history log,
    // shown greyed above a line "earlier" and never written to the log again.
    TChatForm(QByteArray user, const QByteArray& windowName, TChatHooks hooks,
              QDateTime openedAt = {}, const QList<TLoggedEntry>& earlier = {});

    const QByteArray& ChatUser() const { return chatUser_; }

    // A whisper entry stamped now: the speaker line, then the text indented. A text longer than
    // the window shows (ShownText) is shown cut, with a mark; the history log gets it whole.
    void AppendWhisper(const QByteArray& speaker, const QByteArray& text, Side side);
    // The same entry stamped at: a whisper that came before its window was made.
    void AppendWhisperAt(const QDateTime& at, const QByteArray& speaker, const QByteArray& text,
                         Side side);
    // The server did not deliver text: the conversation says why, and the text goes back to
    // the input box (after what is there) to be sent again.
    void WhisperNotDelivered(const QByteArray& text, const QByteArray& reason);

    QTextEdit* ChatMemo() const { return chatMemo_; }
    // The blocks of the earlier conversations and their "earlier" line, before the header.
    int EarlierBlocks() const { return earlierBlocks_; }
    QLineEdit* MsgEdit() const { return msgEdit_; }
    QToolBar* Toolbar() const { return toolbar_; }
    QMenu* StatsMenu() const { return statsMenu_; }

    // Writes the conversation to the history log as closing does (nothing for the header alone),
    // leaving the window as it is; false when the log could not be written, which is reported.
    bool WriteOut() { return WriteConversation(); }

    void SendButtonClick();
    // True when the key was the field's Enter or Escape.
    bool MsgEditKeyDown(int key);
    void AddUserButtonClick();
    void StatsButtonClick();
    void StatsQuery(const QByteArray& product);
    void AllStatsButtonClick();
    void War3ProfileButtonClick();
    void HistoryButtonClick();
    void IgnoreButtonClick();
    void ChatMemoExit();

signals:
    // The conversation is written and the window is going: its name is free again.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QList<TLoggedEntry>& earlier);
    void BuildToolbar();
    QAction* MakeAction(const char* name, const QString& text, int image, const QString& hint,
                        const QKeySequence& shortcut = {});
    // mark follows the text in a look of its own; the links' parts are links.
    QTextBlock AppendParagraph(const QString& text, const QColor& colour, bool bold, double indent,
                               const QString& mark = {}, const QList<TLink>& links = {});
    void ShowEarlier(QTextCursor& cursor, const QList<TLoggedEntry>& earlier);
    void GreyEarlier();
    bool LinkEvent(QEvent* event);
    void AppendNotice(const QString& text);
    void WriteSize();
    bool WriteConversation(); // false when the log could not be written; reported
    TRtfDocument Conversation() const;
    QString Stamp() const;
    TShowColour Show() const; // the log's colours as the conversation's palette shows them

    QByteArray chatUser_;
    TChatHooks hooks_;
    QDateTime stampAt_; // what Stamp() says while set; otherwise the time now
    QTextEdit* chatMemo_;
    QToolBar* toolbar_ = nullptr;
    QMenu* statsMenu_ = nullptr;
    QList<QAction*> war3Items_;  // shown for Warcraft III users only
    QList<QAction*> otherItems_; // shown for the others only
    QLineEdit* msgEdit_;
    int earlierBlocks_ = 0;
    QString pressedLink_; // the link a left press went down on, until its release
};

} // namespace vorn
