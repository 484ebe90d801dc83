#pragma once

#include <QIconEngine>

namespace vorn {

// Draws one image of the shared list at the exact size asked for, so icons stay sharp at
// every size and device-pixel ratio instead of being scaled from a few stored bitmaps.
class TImageIconEngine : public QIconEngine
{
public:
    explicit TImageIconEngine(int index);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QIconEngine* clone() const override;
    QString key() const override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override { return false; }

private:
    int index_;
};

} // namespace vorn
