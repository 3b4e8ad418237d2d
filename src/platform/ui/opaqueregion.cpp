// Opaque rectangles on the device and the cover test.
#include "opaqueregion.h"

namespace ui {

QRectF opaquePixels(const OpaqueRect& o, const QTransform& t) {
    const QRectF r = t.mapRect(o.rect);
    if (!o.soft)
        return r;
    const QRectF inside = r.adjusted(1, 1, -1, -1);
    return inside.isEmpty() ? QRectF() : inside;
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
