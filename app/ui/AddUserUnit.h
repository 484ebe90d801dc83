#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;

namespace vorn {

// "Add user": one name, taken exactly as typed. There is no cancel button; Escape closes.
class TAddUserForm : public QDialog
{
    Q_OBJECT
public:
    using AddEntry = std::function<void(const QByteArray& name)>;
    explicit TAddUserForm(AddEntry addEntry, QWidget* parent = nullptr);

    QLineEdit* UserEdit() const { return userEdit_; }
    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AddEntry addEntry_;
    QLineEdit* userEdit_;
};

} // namespace vorn
