#pragma once

#include <QWidget>

class QFrame;
class QPushButton;
class QTextEdit;

namespace vorn {

// "Statistics: <user>": the blocks of one user's statistics replies. Created for the first reply
// and destroyed when closed (closed() is emitted first, so it is no longer found by its name).
class TStatsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TStatsForm(QWidget* parent = nullptr);

    // The text is shown as it is, never as markup. A heading is bold and starts a block; a block
    // after another is set off by an empty paragraph.
    void AppendHeading(const QString& heading);
    // Not bold, the paragraph indented by 8 points.
    void AppendReply(const QString& text);

    QTextEdit* StatsMemo() const { return statsMemo_; }
    QPushButton* OKButton() const { return okButton_; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AppendParagraph(const QString& text, bool bold, double indentPixels);
    void StatsMemoExit();

    QTextEdit* statsMemo_;
    QFrame* panel1_;
    QPushButton* okButton_;
    bool holdsText_ = false;
};

} // namespace vorn
