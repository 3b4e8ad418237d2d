// The generic style painters under the theme's values: the hover level blends the overlay in;
// the focus glow reaches out of the button and no further than it says.
#include "colours.h"

#include "theme/stylebook.h"

#include "platform/ui/style.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A theme button painted straight onto an image, on a transparent ground.
class ButtonPainting : public ::testing::Test {
protected:
    ButtonPainting() {
        fillStyleBook(book);
        style = dynamic_cast<const ui::ButtonStyle*>(book.find(QStringLiteral("buttonstyle")));
    }
    QImage paint(float hover, bool focused) const {
        QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ui::ButtonStyle::Caches caches;
        style->paint(painter, kButton, hover, false, focused, caches);
        return image;
    }

    static constexpr QRectF kButton{20, 20, 73, 26};
    ui::StyleBook book;
    const ui::ButtonStyle* style = nullptr;
};

TEST_F(ButtonPainting, HoverLevelBlendsTheOverlayIn) {
    ASSERT_NE(style, nullptr);
    const QPoint centre = kButton.center().toPoint();
    const QRgb rest = paint(0, false).pixel(centre);
    const QRgb full = paint(1, false).pixel(centre);
    const QRgb half = paint(0.5f, false).pixel(centre);
    EXPECT_TRUE(colourNear(full, style->hoverFill.rgba()));
    EXPECT_TRUE(colourNear(half,
                           qRgb((qRed(rest) + qRed(full)) / 2, (qGreen(rest) + qGreen(full)) / 2,
                                (qBlue(rest) + qBlue(full)) / 2),
                           2));
}

TEST_F(ButtonPainting, FocusGlowReachesOutOfTheButtonAsFarAsItsSoftness) {
    ASSERT_NE(style, nullptr);
    const int y = int(kButton.center().y());
    const int left = int(kButton.left());
    const int reach = int(std::ceil(style->focusGlow.reach()));
    const QImage plain = paint(0, false);
    const QImage focused = paint(0, true);
    EXPECT_EQ(qAlpha(plain.pixel(left - 1, y)), 0);
    const QColor halo = focused.pixelColor(left - 1, y);
    EXPECT_GT(halo.alpha(), 64);
    EXPECT_GT(halo.red(), 4 * halo.green()); // the red of the focus colour
    EXPECT_EQ(qAlpha(focused.pixel(left - reach - 1, y)), 0);
    // Inside, the button looks the same.
    EXPECT_EQ(focused.pixel(kButton.center().toPoint()), plain.pixel(kButton.center().toPoint()));
}

} // namespace
