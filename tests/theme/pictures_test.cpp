// The theme's pictures: each has its stated size and an alpha channel, and shows something (some
// opaque pixels) on a transparent ground; the cylinder stands on the picture's bottom edge, which
// the CO2 screen lines its two copies up by; drawn at another size, a picture is its design
// stretched to that size, as the image at its own size scaled down would show it.
#include "theme/pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Pictures, HaveTheirSizesAndShowAShapeOnATransparentGround) {
    struct Case {
        const char* name;
        const ui::Picture& picture;
        QSize size;
    };
    const Case cases[] = {{"cylinder", cylinderPicture(), {198, 896}},
                          {"logo", companyLogo(), {497, 298}},
                          {"about", aboutBackground(), {2150, 2150}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage& image = c.picture.image();
        EXPECT_EQ(c.picture.size(), c.size);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_TRUE(image.hasAlphaChannel());
        // A picture out of view is released and drawn again when it returns: the same pixels.
        EXPECT_EQ(c.picture.drawnAt(c.size), image);
        qsizetype opaque = 0, transparent = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                opaque += qAlpha(line[x]) == 255;
                transparent += qAlpha(line[x]) == 0;
            }
        }
        const qsizetype all = qsizetype(c.size.width()) * c.size.height();
        EXPECT_GT(opaque, all / 100);
        EXPECT_GT(transparent, all / 100);
    }
}

TEST(Pictures, DrawnAtAnotherSizeIsTheDesignStretched) {
    for (const ui::Picture* picture : {&cylinderPicture(), &companyLogo(), &aboutBackground()}) {
        // Stretched unevenly, as the About tab stretches its square background.
        const QSize size(picture->size().width() / 2, picture->size().height() / 3);
        const QImage drawn = picture->drawnAt(size);
        const QImage scaled =
            picture->image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_EQ(drawn.size(), size);
        // Drawn afresh the edges fall a little differently than scaled down, but a picture
        // drawn unstretched, shifted or at its own size would differ by far more.
        double difference = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                difference += std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(scaled.pixel(x, y)));
        EXPECT_LT(difference / (size.width() * size.height()), 4.0) << picture->size().width();
    }
}

TEST(Pictures, CylinderStandsOnTheBottomEdgeAndHasClearCorners) {
    const QImage& image = cylinderPicture().image();
    const int middle = image.width() / 2;
    EXPECT_EQ(qAlpha(image.pixel(middle, image.height() - 1)), 255);
    EXPECT_EQ(qAlpha(image.pixel(middle, image.height() / 2)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 0);
}

} // namespace
