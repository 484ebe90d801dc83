// Renders every image of the shared list into one contact sheet, to judge the pictures
// by eye: each at 16 px on light and dark ground, the 16 px one enlarged pixel for pixel,
// and at 48 px.
//   QT_QPA_PLATFORM=offscreen imagelist_sheet [out.png]

#include "images/ui/ImageList.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

namespace {

// Lays the images out in a grid, one cell per index, and saves it as one picture. main works out
// the sheet's size from the image count and these constants, then calls DrawCell with each cell's
// top left corner. DrawCell places everything at fixed offsets from that corner, so a new cell
// size or zoom has to be checked against them.
constexpr int kColumns = 4;
constexpr int kCellWidth = 230;
constexpr int kCellHeight = 88;
constexpr int kMargin = 12;
constexpr int kZoom = 4;

void DrawCell(QPainter& painter, int index, QPoint origin)
{
    const QColor light(0xf4, 0xf4, 0xf4);
    const QColor dark(0x30, 0x33, 0x38);
    painter.setPen(QColor(0x88, 0x88, 0x88));
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(origin, QSize(kCellWidth - 8, kCellHeight - 8)));

    painter.setPen(Qt::black);
    painter.drawText(QRect(origin + QPoint(6, 4), QSize(26, 20)), Qt::AlignLeft | Qt::AlignTop,
                     QString::number(index));

    const QPixmap small = vorn::ImagePixmap(index, 16);
    painter.fillRect(QRect(origin + QPoint(4, 26), QSize(24, 24)), light);
    painter.drawPixmap(origin + QPoint(8, 30), small);
    painter.fillRect(QRect(origin + QPoint(4, 52), QSize(24, 24)), dark);
    painter.drawPixmap(origin + QPoint(8, 56), small);

    // Nearest-pixel scaling turns each source pixel into a sharp 4 x 4 block, where smooth scaling
    // would blur it. The 64 px result spans x 36 to 100, clear of the next panel at 110.
    const QImage zoomed = small.toImage().scaled(16 * kZoom, 16 * kZoom, Qt::IgnoreAspectRatio,
                                                 Qt::FastTransformation);
    painter.fillRect(QRect(origin + QPoint(36, 8), QSize(16 * kZoom, 16 * kZoom)), light);
    painter.drawImage(origin + QPoint(36, 8), zoomed);

    painter.fillRect(QRect(origin + QPoint(110, 8), QSize(64, 64)), light);
    painter.drawPixmap(origin + QPoint(118, 16), vorn::ImagePixmap(index, 48));
    painter.fillRect(QRect(origin + QPoint(178, 8), QSize(38, 64)), dark);
    painter.drawPixmap(origin + QPoint(185, 16), vorn::ImagePixmap(index, 24));
    painter.drawPixmap(origin + QPoint(185, 46), vorn::ImagePixmap(index, 20));
}

} // namespace

int main(int argc, char** argv)
{
    // Pixmaps need the application object to exist first.
    QApplication app(argc, argv);
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("imagelist.png");

    // Rounds up so that a partly filled last row gets its space: 9 images give (9 + 3) / 4 = 3
    // rows.
    const int rows = (vorn::kImageCount + kColumns - 1) / kColumns;
    QImage sheet(kMargin * 2 + kColumns * kCellWidth, kMargin * 2 + 24 + rows * kCellHeight,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0xe0, 0xe3, 0xe8));
    QPainter painter(&sheet);
    painter.drawText(QRect(kMargin, kMargin, sheet.width(), 20), Qt::AlignLeft,
                     QStringLiteral("Vorn image list: index, 16 px (light, dark), 16 px x%1, "
                                    "48 px, 24 and 20 px")
                         .arg(kZoom));
    for (int i = 0; i < vorn::kImageCount; ++i) {
        // Index 5 falls in column 1, row 1: x = 12 + 230 = 242 and y = 12 + 24 + 88 = 124, the 24
        // being the heading's strip.
        const QPoint origin(kMargin + (i % kColumns) * kCellWidth,
                            kMargin + 24 + (i / kColumns) * kCellHeight);
        DrawCell(painter, i, origin);
    }
    painter.end();

    // The file suffix picks the format, so an unknown one fails here too.
    if (!sheet.save(out)) {
        QTextStream(stderr) << "cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
