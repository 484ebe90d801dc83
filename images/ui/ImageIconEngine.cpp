/*
 * Renders one numbered picture as a square pixmap and serves it to Qt as an icon. Both painting
 * and scaled requests end in pixmap(), which asks the global QPixmapCache first and, on a miss,
 * draws the picture and then applies the mode. The engine's state is just the picture index, so
 * engines with the same index, clones included, share cached pixmaps. The on/off state of the icon
 * has no effect on the result.
 */
#include "images/ui/ImageIconEngine.h"

#include "images/ui/ImageDrawing.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn {

namespace {

QPixmap Render(int index, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = side / kImageGrid;
    painter.scale(scale, scale);
    DrawImage(painter, index);
    // The painter has to let go of the image before its pixels are moved into the pixmap.
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

// Disabled and selected looks come from the style, as they do for Qt's own pixmap icons.
QPixmap ApplyMode(const QPixmap& normal, QIcon::Mode mode)
{
    // The style needs a full QApplication. With any other application object, or none, the cast
    // gives null and every mode looks normal.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (mode == QIcon::Normal || app == nullptr)
        return normal;
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, normal, &option);
}

} // namespace

TImageIconEngine::TImageIconEngine(int index) : index_(index) {}

void TImageIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                             QIcon::State state)
{
    const qreal dpr = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    // The picture is rendered in device pixels and then labelled with the ratio: a side of 16 at
    // ratio 1.25 asks for 20 pixels, which cover 16 logical units again.
    const int deviceSide = static_cast<int>(std::lround(side * dpr));
    QPixmap image = pixmap(QSize(deviceSide, deviceSide), mode, state);
    // This changes a detached copy, so the pixmap in the cache keeps its own ratio.
    image.setDevicePixelRatio(dpr);
    // Centres the square in the longer direction: a 20 x 16 rectangle gives side 16 and an x
    // offset of 2.
    const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2,
                       side, side);
    painter->drawPixmap(target, image);
}

QSize TImageIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const int side = std::max(0, std::min(size.width(), size.height()));
    return {side, side};
}

QPixmap TImageIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    if (side <= 0)
        return {};
    // The side is in device pixels, so 32 at ratio 1 and 16 at ratio 2 share an entry.
    const QString cacheKey =
        QStringLiteral("vorn_image_%1_%2_%3").arg(index_).arg(side).arg(static_cast<int>(mode));
    QPixmap result;
    if (QPixmapCache::find(cacheKey, &result))
        return result;
    result = ApplyMode(Render(index_, side), mode);
    QPixmapCache::insert(cacheKey, result);
    return result;
}

QPixmap TImageIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                       qreal)
{
    // QIcon passes the size in device pixels already.
    return pixmap(size, mode, state);
}

QIconEngine* TImageIconEngine::clone() const
{
    return new TImageIconEngine(index_);
}

QString TImageIconEngine::key() const
{
    return QStringLiteral("vorn_image");
}

QList<QSize> TImageIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return {{16, 16}, {20, 20}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
}

} // namespace vorn
