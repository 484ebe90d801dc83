// The installed icon files against the program's own picture: the SVG must look like the
// pixels the program draws, gaps included, at the sizes a desktop shows it.
#include "tools/icon-render/ProgramIcon.h"

#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vorn;

namespace {

QImage RenderSvg(const QByteArray& svg, int side)
{
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

int ChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

class ProgramIconSides : public ::testing::TestWithParam<int>
{
};

TEST_P(ProgramIconSides, TheSvgShowsWhatTheProgramDraws)
{
    const int side = GetParam();
    QString error;
    const QByteArray svg = ProgramIconSvg(&error);
    ASSERT_FALSE(svg.isEmpty()) << error.toStdString();

    const QImage drawn = ProgramIconImage(side);
    const QImage shown = RenderSvg(svg, side);
    ASSERT_EQ(drawn.size(), QSize(side, side));
    ASSERT_EQ(shown.size(), drawn.size());

    // Edges are smoothed a little differently by the two renderers; a shape filled where the
    // picture is cut open, or a colour or gradient gone wrong, differs by far more.
    int far = 0;
    int opaque = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (ChannelDifference(drawn.pixel(x, y), shown.pixel(x, y)) > 96)
                ++far;
            if (qAlpha(drawn.pixel(x, y)) == 255)
                ++opaque;
        }
    }
    EXPECT_GT(opaque, side * side / 4) << "the picture is missing";
    EXPECT_LE(far, side * side / 100) << far << " of " << side * side << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(IconThemeSizes, ProgramIconSides, ::testing::Values(16, 48, 128, 256));

TEST(ProgramIcon, PixelsAreTransparentAroundThePicture)
{
    const QImage image = ProgramIconImage(48);
    EXPECT_EQ(qAlpha(image.pixel(47, 0)), 0);
    EXPECT_TRUE(image.hasAlphaChannel());
}

} // namespace
