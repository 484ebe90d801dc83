#pragma once

#include "platform/ui/RowListView.h"

namespace vorn {

class TConsoleLogModel;

// LogMemo: the console log, one row per received line in its colour. A row's place follows from
// its number alone, so a log that is never trimmed costs nothing per row here: appending a line
// and drawing cost the same at a million rows as at ten. (QListView lays out every row again for
// each row inserted.)
class TConsoleLogView : public TRowListView
{
    Q_OBJECT
public:
    explicit TConsoleLogView(TConsoleLogModel* log, QWidget* parent = nullptr);

protected:
    QString RowText(int row) const override;

private:
    TConsoleLogModel* log_;
};

} // namespace vorn
