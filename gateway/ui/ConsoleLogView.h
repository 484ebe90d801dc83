#pragma once

#include "platform/ui/RowListView.h"

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace vorn {

class TConsoleLogModel;

// A line of the colour 0xRRGGBB (ConsoleRgb) as the console shows it: readable on the view's
// ground, which is its palette's base (see ShownColour); the black of ordinary lines is the
// palette's text colour.
QColor ConsoleLineColour(std::uint32_t rgb, const QPalette& view);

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
