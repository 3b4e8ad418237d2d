// Boxes filled with a gradient, faded and partly covering pixels: within rounding of what the
// painter's own gradient fill writes, and leaving nothing behind in Qt's colour tables, which
// keep one table for every opacity a gradient was ever drawn at.
#include "platform/os/process.h"
#include "platform/ui/box.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

const QGradientStops kStops{{0, QColor(0x20, 0x90, 0xe0)},
                            {0.45, QColor(0xf0, 0x60, 0x10)},
                            {1, QColor(0x30, 0xd0, 0x40, 0xc0)}};
constexpr QColor kGrey{0x80, 0x80, 0x80};

ui::Box gradientBox(float radius) {
    ui::Box box;
    box.gradient = kStops;
    box.radius = radius;
    return box;
}

QImage grey(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kGrey);
    return image;
}

struct Case {
    qreal scale;
    QPointF offset; // in device pixels
    qreal opacity;
    float radius;
    QRectF rect;
};

// `draw` on a grey image with a painter moved, scaled and faded as `c` says.
template <class Draw> QImage drawn(const Case& c, QSize size, Draw&& draw) {
    QImage image = grey(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(QTransform(c.scale, 0, 0, c.scale, c.offset.x(), c.offset.y()));
    p.setOpacity(c.opacity);
    draw(p);
    return image;
}

// The painter's own smoothed gradient fill of the box's outline.
QImage reference(const Case& c, QSize size) {
    return drawn(c, size, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        QLinearGradient g(0, c.rect.top(), 0, c.rect.bottom());
        g.setStops(kStops);
        p.setBrush(g);
        p.drawPath(ui::roundedPath(c.rect, c.radius, ui::kAllCorners));
    });
}

QImage painted(const Case& c, QSize size) {
    return drawn(c, size, [&](QPainter& p) {
        ui::BoxPaintCache cache;
        gradientBox(c.radius).paint(p, c.rect, cache);
    });
}

TEST(BoxGradient, TranslucentAndPartlyCoveredPixelsAreWithinRoundingOfAGradientFill) {
    const QSize size(400, 260);
    const Case cases[] = {
        {1, {0, 0}, 1, 4, {10, 10, 120, 40}},
        {1, {0.5, 0.25}, 1, 4, {10.3, 10.6, 120.45, 40.7}},
        {1.37, {0.21, 0.83}, 1, 6, {10.3, 10.6, 120.45, 40.7}},
        {2.71, {0.5, 0.5}, 0.83, 3, {5.1, 4.9, 100.2, 60.3}},
        {1.5, {0.13, 0.77}, 0.5, 5, {10.3, 10.6, 150.45, 80.7}},
        {1, {0, 0}, 0.21, 4, {10, 10, 120, 40}},
        {3.13, {0.9, 0.1}, 0.07, 8, {3.3, 2.6, 90.45, 70.7}},
        {1.21, {0.4, 0.6}, 0.66, 0, {10.3, 10.6, 120.45, 40.7}},
        {2, {0, 0}, 0.5, 0, {10, 10, 120, 40}},
    };
    for (const Case& c : cases) {
        const QImage want = reference(c, size), got = painted(c, size);
        // The corners are polygons with fewer facets than the reference's arcs; away from them
        // every pixel is compared.
        const qreal reach = c.radius + 1;
        auto inCorner = [&](qreal x, qreal y) {
            const bool nearSide = x < c.rect.left() + reach || x > c.rect.right() - reach;
            const bool nearEnd = y < c.rect.top() + reach || y > c.rect.bottom() - reach;
            return c.radius > 0 && nearSide && nearEnd;
        };
        int worst = 0;
        QPoint where;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const qreal ux = (x + 0.5 - c.offset.x()) / c.scale;
                const qreal uy = (y + 0.5 - c.offset.y()) / c.scale;
                if (inCorner(ux, uy))
                    continue;
                const QRgb a = want.pixel(x, y), b = got.pixel(x, y);
                const int d =
                    std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                if (d > worst) {
                    worst = d;
                    where = {x, y};
                }
            }
        EXPECT_LE(worst, 2) << "scale " << c.scale << ", opacity " << c.opacity << ", radius "
                            << c.radius << ": worst at (" << where.x() << ", " << where.y() << ")";
    }
}

// A fade, or a zoom through ever-new scales, draws a box's edges at ever-new shares of a pixel.
TEST(BoxGradient, FadingAndScaledBoxesLeaveNoColourTablesBehind) {
    QImage image = grey({480, 320});
    const ui::Box box = gradientBox(5);
    ui::BoxPaintCache cache;
    auto paintAt = [&](int i) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal scale = 1 + 0.0031 * i;
        p.setTransform(QTransform(scale, 0, 0, scale, 0.173 * i, 0.117 * i));
        p.setOpacity(0.1 + 0.9 * ((i * 37) % 400) / 400.0);
        box.paint(p, QRectF(10.3, 10.6, 150.45, 60.7), cache);
    };
    paintAt(0);
    const auto before = os::heapBytesInUse();
    for (int i = 1; i <= 400; ++i)
        paintAt(i);
    const auto grown = qint64(os::heapBytesInUse()) - qint64(before);
    EXPECT_LT(grown, 100 * 1024);
}

} // namespace

// Every control keeps the pen and brush of its own last look: a tour paints hundreds of buttons
// of a few looks once each, which must not leave a pen and brushes behind for each of them.
TEST(BoxCaches, BoxesOfOneLookShareTheirPenAndBrushes) {
    ui::Box gradient = gradientBox(3);
    gradient.stroke = QColor(0x20, 0x20, 0x20);
    ui::Box solid;
    solid.fill = QColor(0x50, 0x50, 0x50);
    solid.stroke = QColor(0x60, 0x60, 0x60);
    solid.radius = 2;
    constexpr int kControls = 300;
    std::vector<std::array<ui::BoxPaintCache, 2>> caches(kControls);
    QImage image = grey({120, 80});
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    auto paint = [&](std::array<ui::BoxPaintCache, 2>& c) {
        gradient.paint(p, QRectF(4, 4, 100, 30), c[0]);
        solid.paint(p, QRectF(4, 40, 100, 30), c[1]);
    };
    paint(caches[0]);
    const auto before = os::heapBytesInUse();
    for (auto& c : caches)
        paint(c);
    const auto grown = qint64(os::heapBytesInUse()) - qint64(before);
    // Unshared, each control held about a kilobyte of them.
    EXPECT_LT(grown, kControls * 32);
}
