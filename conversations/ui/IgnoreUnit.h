#pragma once

#include "conversations/IgnoreList.h"

#include <QWidget>
#include <memory>

class QLineEdit;
class QTreeView;

namespace vorn {

class TIniFile;

// "Ignore list": the names whose whispers are dropped. Created hidden at start; closing hides it.
class TIgnoreForm : public QWidget
{
    Q_OBJECT
public:
    // With a list of its own.
    explicit TIgnoreForm(QWidget* parent = nullptr);
    // Showing a list that outlives it and was kept before it was made (not owned).
    explicit TIgnoreForm(TIgnoreListModel* list, QWidget* parent = nullptr);

    void FormCreate(const TIniFile& ini); // loads [Ignore]
    void Save(TIniFile& ini) const;       // rewrites [Ignore]

    bool IsIgnored(const QByteArray& name) const { return list_->IsIgnored(name); }
    void Append(const QByteArray& name) { list_->Append(name); }
    TIgnoreListModel& List() { return *list_; }
    const TIgnoreListModel& List() const { return *list_; }

    QLineEdit* AddEdit() const { return addEdit_; }
    QTreeView* IgnoreList() const { return view_; }

    void AddButtonClick();
    void DeleteButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TIgnoreListModel> ownList_;
    TIgnoreListModel* list_;
    QLineEdit* addEdit_;
    QTreeView* view_;
    QByteArray addText_;
};

} // namespace vorn
