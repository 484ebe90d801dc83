#include "tools/icon-render/ProgramIcon.h"

#include "images/ui/ImageDrawing.h"
#include "images/ui/ImageList.h"

#include <QBuffer>
#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStringList>
#include <QSvgGenerator>
#include <vector>

namespace vorn {
namespace {

// The SVG's own units: the 16-unit grid scaled up so that the path operations, which flatten
// curves, stay finer than any size the icon is shown at.
constexpr int kSvgSide = 1024;

// As the program's icon engine draws it (images/ui/ImageIconEngine.cpp).
void Draw(QPainter& painter, int side)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = side / kImageGrid;
    painter.scale(scale, scale);
    DrawImage(painter, kImgProgram);
}

// One painted area: where it lies in device units, and the brush, opacity and transform it
// was painted with, so that gradients come out as drawn.
struct TShape
{
    QPainterPath area;
    QBrush brush;
    QTransform transform;
    qreal opacity = 1.0;
};

// Takes in what a drawing paints as filled areas, fills and pen strokes alike, in device
// units, and takes a cut (CompositionMode_DestinationOut) out of every area painted before
// it, as the pixels would have been cut.
class TShapeEngine final : public QPaintEngine
{
public:
    TShapeEngine() : QPaintEngine(AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& changed) override
    {
        const DirtyFlags dirty = changed.state();
        if (dirty & DirtyPen)
            pen_ = changed.pen();
        if (dirty & DirtyBrush)
            brush_ = changed.brush();
        if (dirty & DirtyTransform)
            transform_ = changed.transform();
        if (dirty & DirtyOpacity)
            opacity_ = changed.opacity();
        if (dirty & DirtyCompositionMode)
            mode_ = changed.compositionMode();
        if ((dirty & (DirtyClipPath | DirtyClipRegion)) ||
            ((dirty & DirtyClipEnabled) && changed.isClipEnabled()))
            Unsupported(QStringLiteral("clipping"));
    }

    void drawPath(const QPainterPath& path) override { Paint(path, true); }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            path.closeSubpath();
        Paint(path, mode != PolylineMode);
    }

    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override
    {
        Unsupported(QStringLiteral("pixmaps"));
    }

    const std::vector<TShape>& Shapes() const { return shapes_; }
    const QStringList& Problems() const { return problems_; }

private:
    void Unsupported(const QString& what)
    {
        if (!problems_.contains(what))
            problems_.append(what);
    }

    // The stroke and the fill as areas; a cut takes both out of everything painted before.
    void Paint(const QPainterPath& path, bool fill)
    {
        std::vector<TShape> painted;
        if (fill && brush_.style() != Qt::NoBrush)
            painted.push_back({transform_.map(path), brush_, transform_, opacity_});
        if (pen_.style() != Qt::NoPen) {
            QPainterPathStroker stroker(pen_);
            QPainterPath outline;
            if (pen_.isCosmetic()) {
                stroker.setWidth(qMax<qreal>(1.0, pen_.widthF()));
                outline = stroker.createStroke(transform_.map(path));
            } else {
                outline = transform_.map(stroker.createStroke(path));
            }
            painted.push_back({outline, pen_.brush(), transform_, opacity_});
        }
        if (mode_ == QPainter::CompositionMode_SourceOver) {
            shapes_.insert(shapes_.end(), painted.begin(), painted.end());
            return;
        }
        if (mode_ != QPainter::CompositionMode_DestinationOut) {
            Unsupported(QStringLiteral("composition mode %1").arg(static_cast<int>(mode_)));
            return;
        }
        for (const TShape& cut : painted) {
            if (!cut.brush.isOpaque() || cut.opacity < 1.0)
                Unsupported(QStringLiteral("a cut that is not opaque"));
            for (TShape& shape : shapes_)
                shape.area = shape.area.subtracted(cut.area);
        }
    }

    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    qreal opacity_ = 1.0;
    QPainter::CompositionMode mode_ = QPainter::CompositionMode_SourceOver;
    std::vector<TShape> shapes_;
    QStringList problems_;
};

class TShapeDevice final : public QPaintDevice
{
public:
    explicit TShapeDevice(int side) : side_(side) {}
    ~TShapeDevice() override = default;
    TShapeDevice(const TShapeDevice&) = delete;
    TShapeDevice& operator=(const TShapeDevice&) = delete;

    QPaintEngine* paintEngine() const override { return &engine_; }
    TShapeEngine& Engine() { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return side_;
        case PdmWidthMM:
        case PdmHeightMM:
            return side_ * 254 / 960;
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int side_;
    mutable TShapeEngine engine_;
};

} // namespace

QImage ProgramIconImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Draw(painter, side);
    painter.end();
    return image;
}

QByteArray ProgramIconSvg(QString* error)
{
    TShapeDevice shapes(kSvgSide);
    {
        QPainter painter(&shapes);
        Draw(painter, kSvgSide);
    }
    if (!shapes.Engine().Problems().isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral("the picture uses ") +
                     shapes.Engine().Problems().join(QStringLiteral(", "));
        return {};
    }

    QBuffer out;
    QSvgGenerator svg;
    svg.setOutputDevice(&out);
    svg.setSize(QSize(kSvgSide, kSvgSide));
    svg.setViewBox(QRect(0, 0, kSvgSide, kSvgSide));
    svg.setTitle(QStringLiteral("Vorn"));
    QPainter painter(&svg);
    // The generator writes the font with every group; without an application there is no
    // default font, and its size would come out as -1, which SVG readers reject.
    QFont font;
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::NoPen);
    for (const TShape& shape : shapes.Engine().Shapes()) {
        if (shape.area.isEmpty())
            continue;
        // Painted in the drawing's own units, so that a gradient spans what it spanned there.
        painter.setTransform(shape.transform);
        painter.setOpacity(shape.opacity);
        painter.fillPath(shape.transform.inverted().map(shape.area), shape.brush);
    }
    painter.end();
    return out.data();
}

} // namespace vorn
