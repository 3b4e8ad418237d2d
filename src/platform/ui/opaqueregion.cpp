// Opaque rectangles on the device and the cover test.
#include "opaqueregion.h"

#include <cmath>

namespace ui {

QRectF opaquePixels(const OpaqueRect& o, const QTransform& t) {
    // Whole device pixels only: where a scale leaves the rectangle's edges inside pixels, what
    // lies under those edge pixels still shows and must still be painted.
    const QRectF r = t.mapRect(o.rect);
    QRectF pixels;
    if (o.soft) {
        const QRectF inside = r.adjusted(1, 1, -1, -1);
        pixels = QRectF(QPointF(std::ceil(inside.left()), std::ceil(inside.top())),
                        QPointF(std::floor(inside.right()), std::floor(inside.bottom())));
    } else {
        // The pixels whose centres it holds.
        pixels = QRectF(QPointF(std::ceil(r.left() - 0.5), std::ceil(r.top() - 0.5)),
                        QPointF(std::ceil(r.right() - 0.5), std::ceil(r.bottom() - 0.5)));
    }
    return pixels.isEmpty() ? QRectF() : pixels;
}

bool coveredBy(const QRectF& target, std::span<const QRectF> holes) {
    constexpr qreal kSliver = 1e-3;
    bool left = false;
    subtractHoles(target, holes, [&](qreal x0, qreal y0, qreal x1, qreal y1) {
        left = left || (x1 - x0 >= kSliver && y1 - y0 >= kSliver);
    });
    return !left;
}

} // namespace ui
