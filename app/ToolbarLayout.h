#pragma once

#include <QByteArray>
#include <optional>

namespace vorn {

class TIniFile;

inline const QByteArray kToolbarPrefix = QByteArrayLiteral("Toolbar:");
inline constexpr int kToolbarLayoutRev = 2000;

// Where one toolbar stands, as kept in its "Toolbar:<name>" section. Our toolbars do not float,
// so DockedTo is always a dock's name and the Float keys are written as 0.
struct TToolbarPosition
{
    bool visible = true;
    QByteArray dockedTo; // "TopDock" or "BottomDock"
    QByteArray lastDock;
    int dockRow = 0;
    int dockPos = 0;
    int floatLeft = 0;
    int floatTop = 0;
    int floatRightX = 0;

    bool operator==(const TToolbarPosition&) const = default;
};

void WriteToolbarPosition(TIniFile& ini, const QByteArray& prefix, const QByteArray& toolbar,
                          const TToolbarPosition& pos);
struct TNamedToolbarPosition
{
    QByteArray toolbar; // its object name
    TToolbarPosition position;

    bool operator==(const TNamedToolbarPosition&) const = default;
};
// Nothing when the section is missing or its Rev is not 2000.
std::optional<TToolbarPosition> ReadToolbarPosition(const TIniFile& ini, const QByteArray& prefix,
                                                    const QByteArray& toolbar);

} // namespace vorn
