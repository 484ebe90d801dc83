/*
 * Keeps one icon for each picture index in a table built on first use, and hands out references to
 * it or pixmaps made from it.
 */
#include "images/ui/ImageList.h"

#include "images/ui/ImageIconEngine.h"

#include <array>
#include <cstddef>

namespace vorn {

const QIcon& ImageIcon(int index)
{
    static const QIcon none;
    // Built once, on the first call. Each QIcon owns its engine, and the references handed out
    // stay valid until static objects are destroyed.
    static const std::array<QIcon, kImageCount> icons = [] {
        std::array<QIcon, kImageCount> made;
        for (int i = 0; i < kImageCount; ++i)
            made[static_cast<std::size_t>(i)] = QIcon(new TImageIconEngine(i));
        return made;
    }();
    if (index < 0 || index >= kImageCount)
        return none;
    return icons[static_cast<std::size_t>(index)];
}

QPixmap ImagePixmap(int index, int logicalSize, qreal dpr)
{
    const QIcon& icon = ImageIcon(index);
    if (icon.isNull() || logicalSize <= 0)
        return {};
    return icon.pixmap(QSize(logicalSize, logicalSize), dpr);
}

} // namespace vorn
