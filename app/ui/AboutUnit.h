#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vorn {

// The about box: the program's name, version and credits, shown modally.
class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKButtonClick();

    QLabel* IconImage;
    QPushButton* OKButton;
};

} // namespace vorn
