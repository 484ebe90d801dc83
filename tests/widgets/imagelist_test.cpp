/*
 * Renders pictures through ImagePixmap and ImageIcon and judges them by their pixels, so no
 * reference images are needed. Picture() brings a rendering into one known format. OpaquePixels()
 * and DominantColour() then reduce it to a count or an average colour, which the tests hold
 * against bounds wide enough to let a drawing change in detail. The other tests compare two
 * pictures directly, and the presence pictures are also held to a hue range per state.
 */
#include "images/ui/ImageList.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <climits>
#include <gtest/gtest.h>

namespace vorn {
namespace {

// The fixed ARGB32 format matters because QImage's == also compares the format: two equal drawings
// held in different formats would count as different.
QImage Picture(int index, int size = 16, qreal dpr = 1.0)
{
    return ImagePixmap(index, size, dpr).toImage().convertToFormat(QImage::Format_ARGB32);
}

int OpaquePixels(const QImage& image)
{
    // A pixel counts as opaque from alpha 129 up, so the fainter half of a smoothed edge is left
    // out.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                ++count;
    return count;
}

// The average colour of the opaque pixels: what the eye takes as the picture's colour.
QColor DominantColour(const QImage& image)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Only nearly solid pixels enter the average; blended edge pixels would add colours
            // that are not the picture's own.
            if (qAlpha(pixel) < 250)
                continue;
            r += qRed(pixel);
            g += qGreen(pixel);
            b += qBlue(pixel);
            ++n;
        }
    // With no solid pixel there is nothing to divide by. The default QColor is invalid, which
    // callers check with isValid() before they read hue or saturation.
    if (n == 0)
        return {};
    // The sums are on a 0 to 255 scale and fromRgbF wants 0 to 1: two pixels with red 255 and 127
    // give 382 / 2 / 255, about 0.75.
    return QColor::fromRgbF(static_cast<float>(r / n / 255), static_cast<float>(g / n / 255),
                            static_cast<float>(b / n / 255));
}

TEST(ImageList, EveryImageIsDrawnAtEverySize)
{
    for (int i = 0; i < kImageCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(ImageIcon(i).isNull());
        for (const int size : {16, 20, 24, 32, 48, 64}) {
            const QImage image = Picture(i, size);
            ASSERT_EQ(image.size(), QSize(size, size)) << size;
            // Something visible, and not a filled square: the pictures have shapes.
            const int opaque = OpaquePixels(image);
            // At 16 px the picture has 256 pixels, so 33 to 255 of them must be opaque.
            EXPECT_GT(opaque, size * size / 8) << size;
            EXPECT_LT(opaque, size * size) << size;
        }
    }
}

TEST(ImageList, HighPixelRatioDrawsAtDeviceResolution)
{
    for (int i = 0; i < kImageCount; ++i) {
        SCOPED_TRACE(i);
        // The size argument is in logical pixels: 16 at ratio 2.0 gives a pixmap of 32 by 32
        // device pixels that still lays out as 16 by 16.
        const QPixmap sharp = ImagePixmap(i, 16, 2.0);
        EXPECT_EQ(sharp.size(), QSize(32, 32));
        EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);
        EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16));
        // Drawn for 32 device pixels, not the 16 px picture enlarged.
        EXPECT_EQ(sharp.toImage().convertToFormat(QImage::Format_ARGB32), Picture(i, 32));
    }
}

TEST(ImageList, PicturesAreAllDifferent)
{
    for (int i = 0; i < kImageCount; ++i)
        for (int j = i + 1; j < kImageCount; ++j)
            EXPECT_NE(Picture(i), Picture(j)) << i << " and " << j;
}

TEST(ImageList, IndexOutOfRangeGivesNothing)
{
    // kImageCount is the first index past the end. The two integer limits would show up a range
    // check that overflows by calculating with the index first.
    for (const int index : {-1, kImageCount, kImageCount + 1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(ImageIcon(index).isNull());
        EXPECT_TRUE(ImagePixmap(index).isNull());
        EXPECT_TRUE(ImagePixmap(index, 32, 2.0).isNull());
    }
}

TEST(ImageList, DisabledLookDiffersFromNormal)
{
    const QIcon& icon = ImageIcon(kImgOnline);
    const QImage normal = icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage();
    // A null image would also differ from the normal one, so the comparison below proves something
    // only once this holds.
    EXPECT_FALSE(disabled.isNull());
    EXPECT_NE(normal.convertToFormat(QImage::Format_ARGB32),
              disabled.convertToFormat(QImage::Format_ARGB32));
}

struct PresenceCase
{
    int index;
    const char* name;
    int hueLow; // -1 for a grey picture
    int hueHigh;
};

// Holds no state; it only carries the PresenceCase to the TEST_P body.
class PresenceColour : public ::testing::TestWithParam<PresenceCase>
{
};

TEST_P(PresenceColour, DominantColourTellsThePresence)
{
    const PresenceCase& c = GetParam();
    const QColor colour = DominantColour(Picture(c.index));
    ASSERT_TRUE(colour.isValid());
    // Grey has no usable hue (Qt reports -1 for an achromatic colour), so a grey row is tested by
    // low saturation alone. A coloured row must be clearly saturated before its hue is compared,
    // with both ends of the range allowed.
    if (c.hueLow < 0) {
        EXPECT_LT(colour.hsvSaturation(), 40) << colour.name().toStdString();
    } else {
        EXPECT_GT(colour.hsvSaturation(), 120) << colour.name().toStdString();
        EXPECT_GE(colour.hsvHue(), c.hueLow) << colour.name().toStdString();
        EXPECT_LE(colour.hsvHue(), c.hueHigh) << colour.name().toStdString();
    }
}

// The lambda turns the row's name into the last part of the test's name, so names must be unique
// and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Squares, PresenceColour,
                         ::testing::Values(PresenceCase{kImgOffline, "offline", -1, -1},
                                           PresenceCase{kImgOnline, "online", 90, 140},
                                           PresenceCase{kImgAway, "away", 40, 60},
                                           PresenceCase{kImgDnd, "dnd", 0, 12},
                                           PresenceCase{kImgUnknown, "unknown", -1, -1}),
                         [](const auto& row) { return std::string(row.param.name); });

// The tray shows the own presence at 16 or 22 px: each picture must differ from the others by
// more than a few pixels there, and its sign must have the colour of that presence.
TEST(ImageList, TrayPresencePicturesTellTheirStateApartAtTraySizes)
{
    const struct
    {
        int index;
        const char* name;
        int hueLow; // -1 for a grey sign
        int hueHigh;
    } rows[] = {{kImgTrayOnline, "online", 90, 140},
                {kImgTrayAway, "away", 40, 60},
                {kImgTrayDnd, "dnd", 0, 12},
                {kImgTrayOffline, "offline", -1, -1},
                {kImgTrayConnecting, "connecting", 200, 230}};
    for (const int size : {16, 22}) {
        for (const auto& a : rows) {
            // The copy below cuts out that quarter: from (8, 8), 8 by 8 pixels, at size 16, and
            // from (11, 11), 11 by 11, at size 22.
            const QImage picture = Picture(a.index, size);
            // The sign sits in the lower right quarter.
            const QColor sign =
                DominantColour(picture.copy(size / 2, size / 2, size / 2, size / 2));
            ASSERT_TRUE(sign.isValid()) << a.name << " at " << size;
            if (a.hueLow < 0) {
                EXPECT_LT(sign.hsvSaturation(), 40) << a.name << " at " << size;
            } else {
                EXPECT_GT(sign.hsvSaturation(), 100) << a.name << " at " << size;
                EXPECT_GE(sign.hsvHue(), a.hueLow) << a.name << " at " << size;
                EXPECT_LE(sign.hsvHue(), a.hueHigh) << a.name << " at " << size;
            }
            for (const auto& b : rows) {
                // Both references point into the same array, so comparing addresses skips a row
                // against itself and takes a pair once, not in both orders.
                if (&b <= &a)
                    continue;
                const QImage other = Picture(b.index, size);
                int differing = 0;
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        if (picture.pixel(x, y) != other.pixel(x, y))
                            ++differing;
                // Integer division makes the limit 25 of 256 pixels at size 16 and 48 of 484 at
                // size 22; the count must be above it.
                EXPECT_GT(differing, size * size / 10)
                    << a.name << " and " << b.name << " at " << size;
            }
        }
    }
}

TEST(ImageList, UnknownIsOfflineWithAMark)
{
    const QImage offline = Picture(kImgOffline);
    const QImage unknown = Picture(kImgUnknown);
    // The loops take their bounds from the offline picture and read the other at the same
    // coordinates, so unequal sizes must stop the test here.
    ASSERT_EQ(offline.size(), unknown.size());
    int differing = 0;
    for (int y = 0; y < offline.height(); ++y)
        for (int x = 0; x < offline.width(); ++x)
            if (offline.pixel(x, y) != unknown.pixel(x, y))
                ++differing;
    // The question mark covers a good part of the square, not a stray pixel or two.
    EXPECT_GT(differing, 12);
}

} // namespace
} // namespace vorn
