// Where painting is sure to leave every pixel opaque, and what of a rectangle a set of
// rectangles leaves: the occlusion that lets a repaint skip what something opaque hides.
#pragma once

#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace ui {

// A rectangle that some painting is sure to leave opaque.
struct OpaqueRect {
    QRectF rect;
    // Drawn smoothed: opaque from one device pixel inside its edges on. Otherwise drawn
    // unsmoothed: every pixel whose centre lies in it.
    bool soft = false;
    bool isEmpty() const { return rect.isEmpty(); }
};

// The pixels `o` is sure to cover, `t` (which only scales and moves) taking it to device pixels.
QRectF opaquePixels(const OpaqueRect& o, const QTransform& t);

// Holes past this many are left out, which takes less away: safe where the holes are what need
// not be painted, and a bound on the work of one subtraction.
inline constexpr std::size_t kMaxHoles = 64;

// Calls `take(x0, y0, x1, y1)` for the parts of `area` outside `holes` (which may overlap), in
// bands between the holes' top and bottom edges.
template <class Take>
void subtractHoles(const QRectF& area, std::span<const QRectF> holes, Take take) {
    holes = holes.first(std::min(holes.size(), kMaxHoles));
    std::array<qreal, 2 * kMaxHoles + 2> edges;
    std::size_t n = 0;
    edges[n++] = area.top();
    edges[n++] = area.bottom();
    for (const QRectF& h : holes)
        if (h.intersects(area)) {
            edges[n++] = std::max(h.top(), area.top());
            edges[n++] = std::min(h.bottom(), area.bottom());
        }
    std::sort(edges.begin(), edges.begin() + std::ptrdiff_t(n));
    n = std::size_t(std::unique(edges.begin(), edges.begin() + std::ptrdiff_t(n)) - edges.begin());
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const qreal y0 = edges[k], y1 = edges[k + 1];
        // The holes across this band, left to right.
        std::array<std::pair<qreal, qreal>, kMaxHoles> across;
        std::size_t m = 0;
        for (const QRectF& h : holes)
            if (h.top() <= y0 && h.bottom() >= y1 && h.right() > area.left() &&
                h.left() < area.right())
                across[m++] = {std::max(h.left(), area.left()), std::min(h.right(), area.right())};
        std::sort(across.begin(), across.begin() + std::ptrdiff_t(m));
        qreal x = area.left();
        for (std::size_t i = 0; i < m; ++i) {
            if (across[i].first > x)
                take(x, y0, across[i].first, y1);
            x = std::max(x, across[i].second);
        }
        if (x < area.right())
            take(x, y0, area.right(), y1);
    }
}

// Whether `holes` (device pixels) together cover `target`; slivers of under a thousandth of a
// pixel, where rectangles meet on rounded coordinates, hold no pixel centre and do not count.
bool coveredBy(const QRectF& target, std::span<const QRectF> holes);

} // namespace ui
