// The box rasterizer: rounded rectangles, their outlines and glows, split on the pixel grid so
// that most rows are filled unsmoothed. Painting a look that was painted before builds no pens,
// brushes or paths: shapes are flattened into polygons on the stack and the caller keeps the pen
// and brush of its last look.
#include "box.h"

#include "blend.h"
#include "fill.h"
#include "recent.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace ui {

namespace {

// Segments per rounded corner at most; fewer where the corner is small on the device, where
// the polygon's cost is its point count and facets of a pixel or two cannot be seen.
constexpr int kArcSteps = 8;
constexpr int kOutlinePoints = 4 * (kArcSteps + 1);

struct Outline {
    std::array<QPointF, kOutlinePoints> points;
    int count = 0;
};

// Device pixels per unit of the painter's coordinates.
qreal deviceScale(const QPainter& painter) {
    return std::sqrt(std::abs(painter.combinedTransform().determinant()));
}

// Cosines and sines of the steps through a quarter turn.
struct ArcUnit {
    std::array<qreal, kArcSteps + 1> cos, sin;
};

const ArcUnit& arcUnit() {
    static const ArcUnit unit = [] {
        ArcUnit u;
        for (int i = 0; i <= kArcSteps; ++i) {
            const qreal a = std::numbers::pi / 2 * i / kArcSteps;
            u.cos[std::size_t(i)] = std::cos(a);
            u.sin[std::size_t(i)] = std::sin(a);
        }
        return u;
    }();
    return unit;
}

// The steps through the arc table for a corner of `onDevice` pixels.
int arcStride(qreal onDevice) {
    return onDevice < 1 ? 8 : onDevice < 2 ? 4 : onDevice < 6 ? 2 : 1;
}

// Clockwise from the top-left corner, so the polygon winds like a rectangle. `scale` is device
// pixels per unit (deviceScale()).
Outline roundedOutline(const QRectF& r, float radius, Corners corners, qreal scale) {
    const auto& unit = arcUnit();
    const qreal rad = std::clamp<qreal>(radius, 0, std::min(r.width(), r.height()) / 2);
    const int stride = arcStride(rad * scale);
    // Each corner: its point when square, the centre of its arc, and how many quarter turns
    // clockwise (screen y grows downwards) its arc starts from the rightmost point.
    struct CornerPlace {
        Corner corner;
        QPointF square;
        QPointF centre;
        int quarter;
    };
    const std::array<CornerPlace, 4> places{{
        {Corner::TopLeft, r.topLeft(), {r.left() + rad, r.top() + rad}, 2},
        {Corner::TopRight, r.topRight(), {r.right() - rad, r.top() + rad}, 3},
        {Corner::BottomRight, r.bottomRight(), {r.right() - rad, r.bottom() - rad}, 0},
        {Corner::BottomLeft, r.bottomLeft(), {r.left() + rad, r.bottom() - rad}, 1},
    }};
    Outline out;
    for (const CornerPlace& c : places) {
        if (rad <= 0 || !corners.testFlag(c.corner)) {
            out.points[std::size_t(out.count++)] = c.square;
            continue;
        }
        for (int i = 0; i <= kArcSteps; i += stride) {
            const qreal cs = unit.cos[std::size_t(i)], sn = unit.sin[std::size_t(i)];
            const QPointF dir = c.quarter == 0   ? QPointF(cs, sn)
                                : c.quarter == 1 ? QPointF(-sn, cs)
                                : c.quarter == 2 ? QPointF(-cs, -sn)
                                                 : QPointF(sn, -cs);
            out.points[std::size_t(out.count++)] = c.centre + dir * rad;
        }
    }
    return out;
}

// The device-pixel grid of a painter that only scales and moves. Lines on it split a shape into
// pieces that share no pixel, so each piece's smoothed edges come out as the whole shape's
// would: the rows between the corners go through the rectangle fill, which costs a fraction of
// the polygon rasterizer, and only the few rows of the corners through the polygon.
struct PixelGrid {
    qreal sx, sy, dx, dy;
    qreal ceilX(qreal x) const { return (std::ceil(x * sx + dx) - dx) / sx; }
    qreal floorX(qreal x) const { return (std::floor(x * sx + dx) - dx) / sx; }
    qreal ceilY(qreal y) const { return (std::ceil(y * sy + dy) - dy) / sy; }
    qreal floorY(qreal y) const { return (std::floor(y * sy + dy) - dy) / sy; }
};

std::optional<PixelGrid> pixelGrid(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0)
        return std::nullopt;
    return PixelGrid{t.m11(), t.m22(), t.dx(), t.dy()};
}

// Fills `r`, whose top and bottom lie on the grid, unsmoothed, in strips of device rows.
void fillInStrips(QPainter& painter, const PixelGrid& grid, const QRectF& r, const QBrush& brush) {
    inBlendStrips(int(std::lround(r.top() * grid.sy + grid.dy)),
                  int(std::lround(r.bottom() * grid.sy + grid.dy)), [&](int top, int bottom) {
                      painter.fillRect(QRectF(QPointF(r.left(), (top - grid.dy) / grid.sy),
                                              QPointF(r.right(), (bottom - grid.dy) / grid.sy)),
                                       brush);
                  });
}

// The vertical gradient `gradient` over the device rows of `r`, drawn once at full opacity into
// one column (its offset the device row of its first), as a brush that puts each row back where
// the gradient would have drawn it and repeats the column across. Its colours are the
// gradient's; at an opacity below one, Qt blends them with one alpha instead of building a
// colour table for that opacity.
QBrush gradientColumn(const QBrush& gradient, const PixelGrid& grid, const QRectF& r) {
    const int top = int(std::floor(r.top() * grid.sy + grid.dy));
    const int rows = std::max(1, int(std::ceil(r.bottom() * grid.sy + grid.dy)) - top);
    QImage column(1, rows, QImage::Format_ARGB32_Premultiplied);
    column.setOffset({0, top});
    {
        // Row j of the column is device row top + j: the gradient is sampled at the same
        // centres of pixels as on the device.
        QPainter p(&column);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const qreal dy = grid.dy - top;
        p.setTransform(QTransform(1, 0, 0, grid.sy, 0, dy));
        p.fillRect(QRectF(QPointF(-1, (-1 - dy) / grid.sy), QPointF(2, (rows + 1 - dy) / grid.sy)),
                   gradient);
    }
    QBrush brush(column);
    brush.setTransform(
        QTransform(1 / grid.sx, 0, 0, 1 / grid.sy, -grid.dx / grid.sx, (top - grid.dy) / grid.sy));
    return brush;
}

// Fills `r`, on the grid, unsmoothed, from the rows of `column` (gradientColumn()) stretched
// across: a tiled brush one pixel wide would be blended a pixel at a time.
void fillFromColumn(QPainter& painter, const PixelGrid& grid, const QRectF& r,
                    const QImage& column) {
    const int first = column.offset().y();
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    inBlendStrips(int(std::lround(r.top() * grid.sy + grid.dy)),
                  int(std::lround(r.bottom() * grid.sy + grid.dy)), [&](int top, int bottom) {
                      painter.drawImage(QRectF(QPointF(r.left(), (top - grid.dy) / grid.sy),
                                               QPointF(r.right(), (bottom - grid.dy) / grid.sy)),
                                        column, QRectF(0, top - first, 1, bottom - top));
                  });
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// Points of a shape's outline along one rounded corner. `origin` is the corner of the box, `ux`
// and `uy` (+1 or -1) point into it, `radius` is the corner's (0 when square) and `inset` how far
// inside the box's edge the outline runs (a ring's inner edge). From the vertical side to the
// horizontal one, or the other way round.
template <std::size_t N>
void appendCorner(std::array<QPointF, N>& out, int& n, QPointF origin, qreal ux, qreal uy,
                  qreal radius, qreal inset, bool fromVertical, qreal scale) {
    const qreal arc = radius - inset;
    if (arc <= 0) {
        out[std::size_t(n++)] = {origin.x() + ux * inset, origin.y() + uy * inset};
        return;
    }
    const auto& unit = arcUnit();
    const int stride = arcStride(arc * scale);
    for (int k = 0; k <= kArcSteps; k += stride) {
        const auto i = std::size_t(fromVertical ? k : kArcSteps - k);
        out[std::size_t(n++)] = {origin.x() + ux * (radius - arc * unit.cos[i]),
                                 origin.y() + uy * (radius - arc * unit.sin[i])};
    }
}

// What of a box need not be drawn: in the rows between its corners the columns left of `left`
// and right of `right`, and everything outside `clip` (when valid). All of them on the grid.
struct Skip {
    qreal left = -std::numeric_limits<qreal>::infinity();
    qreal right = std::numeric_limits<qreal>::infinity();
    QRectF clip;
    // Parts covered by something opaque painted later, shrunk to whole pixels.
    std::array<QRectF, Box::kMaxCovered> covered;
    std::size_t coveredCount = 0;
};

// A box's shape (or ring) split on the pixel grid: the rows down to the first whole row below the
// top corners and up from the last one above the bottom corners as two polygons, drawn smoothed;
// the rows between as rectangles, whose rows all have one coverage per column (their share of
// that column's pixel) and are written unsmoothed at that share of the opacity, which costs no
// coverage per pixel. The pieces share no pixel, so their order does not matter.
struct Pieces {
    struct Patch {
        QRectF rect;
        qreal coverage;
    };
    std::array<Patch, 6 + 3 * Box::kMaxCovered> patches;
    std::size_t patchCount = 0;
    std::array<std::array<QPointF, 4 * (kArcSteps + 1) + 4>, 2> rows;
    std::array<int, 2> rowPoints{};
};

// Plans the shape (band 0) or the ring `band` wide inside its outline. False when the box is
// too small to have whole rows between its corners.
bool planPieces(const PixelGrid& grid, const QRectF& r, float radius, Corners corners, qreal band,
                const Skip& skip, Pieces& out) {
    const qreal rad = std::clamp<qreal>(radius, 0, std::min(r.width(), r.height()) / 2);
    const qreal reach = std::max(rad, band);
    const qreal yt = grid.ceilY(r.top() + reach), yb = grid.floorY(r.bottom() - reach);
    if (yt > yb || (band > 0 && r.width() <= 2 * band))
        return false;
    // Holes that cut the rows into more patches than there is room for leave the plan to the
    // polygons, which draw everything.
    bool overflow = false;
    auto add = [&](const QRectF& rect, qreal coverage) {
        const QRectF shown = skip.clip.isValid() ? rect & skip.clip : rect;
        if (shown.isEmpty())
            return;
        if (out.patchCount == out.patches.size())
            overflow = true;
        else
            out.patches[out.patchCount++] = {shown, coverage};
    };
    auto patch = [&](qreal x0, qreal x1, qreal coverage) {
        const QRectF rect(QPointF(x0, yt), QPointF(x1, yb));
        if (coverage < 1 || skip.coveredCount == 0) {
            add(rect, coverage);
            return;
        }
        subtractHoles(rect, std::span(skip.covered.data(), skip.coveredCount),
                      [&](qreal a, qreal b, qreal c, qreal d) {
                          add(QRectF(QPointF(a, b), QPointF(c, d)), 1);
                      });
    };
    auto columns = [&](qreal x0, qreal x1) {
        x0 = std::max(x0, skip.left);
        x1 = std::min(x1, skip.right);
        if (x1 <= x0 || yb <= yt)
            return;
        const qreal ix0 = grid.ceilX(x0), ix1 = grid.floorX(x1);
        if (ix0 > ix1) { // within one column
            patch(grid.floorX(x0), ix0, (x1 - x0) * grid.sx);
            return;
        }
        if (x0 < ix0)
            patch(grid.floorX(x0), ix0, (ix0 - x0) * grid.sx);
        if (ix1 < x1)
            patch(ix1, grid.ceilX(x1), (x1 - ix1) * grid.sx);
        if (ix0 < ix1)
            patch(ix0, ix1, 1);
    };
    if (band <= 0) {
        columns(r.left(), r.right());
    } else {
        columns(r.left(), r.left() + band);
        columns(r.right() - band, r.right());
    }
    // Along the outer edge from the left side to the right, back along the inner edge of a ring.
    const qreal scale = std::sqrt(grid.sx * grid.sy);
    auto edgeRows = [&](std::size_t k, qreal edge, qreal uy, qreal inner, Corner left,
                        Corner right) {
        if (skip.clip.isValid() &&
            !skip.clip.intersects(QRectF(QPointF(r.left(), std::min(edge, inner)),
                                         QPointF(r.right(), std::max(edge, inner)))))
            return;
        auto& points = out.rows[k];
        int n = 0;
        const qreal radL = corners.testFlag(left) ? rad : 0;
        const qreal radR = corners.testFlag(right) ? rad : 0;
        points[std::size_t(n++)] = {r.left(), inner};
        appendCorner(points, n, {r.left(), edge}, 1, uy, radL, 0, true, scale);
        appendCorner(points, n, {r.right(), edge}, -1, uy, radR, 0, false, scale);
        points[std::size_t(n++)] = {r.right(), inner};
        if (band > 0) {
            points[std::size_t(n++)] = {r.right() - band, inner};
            appendCorner(points, n, {r.right(), edge}, -1, uy, radR, band, true, scale);
            appendCorner(points, n, {r.left(), edge}, 1, uy, radL, band, false, scale);
            points[std::size_t(n++)] = {r.left() + band, inner};
        }
        out.rowPoints[k] = n;
    };
    edgeRows(0, r.top(), 1, yt, Corner::TopLeft, Corner::TopRight);
    edgeRows(1, r.bottom(), -1, yb, Corner::BottomLeft, Corner::BottomRight);
    return !overflow;
}

// The smoothed rows, with the painter's brush; the painter smooths.
void drawRows(QPainter& painter, const Pieces& pieces) {
    for (std::size_t k = 0; k < pieces.rows.size(); ++k)
        if (pieces.rowPoints[k] > 0)
            painter.drawPolygon(pieces.rows[k].data(), pieces.rowPoints[k]);
}

// The unsmoothed rows between; the painter does not smooth. Rows written at less than full
// opacity take `translucent`, which may differ from `brush` in how it blends, not in colour.
void drawPatches(QPainter& painter, const PixelGrid& grid, const Pieces& pieces,
                 const QBrush& brush, const QBrush& translucent) {
    const qreal opacity = painter.opacity();
    const bool opaqueBrush = brush.style() == Qt::SolidPattern && brush.color().alpha() == 255;
    for (std::size_t i = 0; i < pieces.patchCount; ++i) {
        const Pieces::Patch& p = pieces.patches[i];
        if (p.coverage != 1)
            painter.setOpacity(opacity * p.coverage);
        // An opaque colour is written straight into the pixels; anything else is blended row
        // by row, in strips.
        if (opacity * p.coverage >= 1) {
            if (opaqueBrush)
                fillOpaque(painter, p.rect, brush);
            else
                fillInStrips(painter, grid, p.rect, brush);
        } else {
            if (translucent.style() == Qt::TexturePattern)
                fillFromColumn(painter, grid, p.rect, translucent.textureImage());
            else
                fillInStrips(painter, grid, p.rect, translucent);
        }
        if (p.coverage != 1)
            painter.setOpacity(opacity);
    }
}

// Whether some rows of `pieces` are written at less than full opacity.
bool hasTranslucentPatches(const QPainter& painter, const Pieces& pieces) {
    for (std::size_t i = 0; i < pieces.patchCount; ++i)
        if (painter.opacity() * pieces.patches[i].coverage < 1)
            return true;
    return false;
}

// The band `width` wide inside a shape's edge. Off the pixel grid, one polygon: around the
// outside, across, around the inside and back. The even-odd rule leaves the inside empty and
// the crossing, run both ways, cancels out. Filling this costs a fraction of stroking the outline.
void fillRing(QPainter& painter, const QRectF& outer, float radius, Corners corners, qreal width) {
    Pieces pieces;
    if (const auto grid = pixelGrid(painter);
        grid && planPieces(*grid, outer, radius, corners, width, {}, pieces)) {
        drawRows(painter, pieces);
        painter.setRenderHint(QPainter::Antialiasing, false);
        drawPatches(painter, *grid, pieces, painter.brush(), painter.brush());
        painter.setRenderHint(QPainter::Antialiasing, true);
        return;
    }
    std::array<QPointF, 2 * (kOutlinePoints + 1)> points;
    int n = 0;
    auto append = [&](const Outline& o) {
        for (int i = 0; i < o.count; ++i)
            points[std::size_t(n++)] = o.points[std::size_t(i)];
        points[std::size_t(n++)] = o.points[0];
    };
    const qreal scale = deviceScale(painter);
    append(roundedOutline(outer, radius, corners, scale));
    const QRectF inner = outer.adjusted(width, width, -width, -width);
    if (inner.width() > 0 && inner.height() > 0)
        append(roundedOutline(inner, float(std::max<qreal>(0, radius - width)), corners, scale));
    painter.drawPolygon(points.data(), n, Qt::OddEvenFill);
}

// QGradient keeps one colour per position, so two stops at one position (a hard edge) would
// lose the first: the later one moves just past it.
QGradientStops withDistinctPositions(QGradientStops stops) {
    constexpr qreal kEdge = 1e-4;
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (stops[i].first > stops[i - 1].first)
            continue;
        stops[i].first = stops[i - 1].first + kEdge;
        if (stops[i].first > 1) {
            stops[i].first = 1;
            stops[i - 1].first = 1 - kEdge;
        }
    }
    return stops;
}

} // namespace

QPainterPath roundedPath(const QRectF& r, float radius, Corners corners) {
    QPainterPath path;
    if (radius <= 0) {
        path.addRect(r);
        return path;
    }
    // Paths clip what may be drawn at any scale: the finest arcs.
    const Outline o = roundedOutline(r, radius, corners, std::numeric_limits<qreal>::max());
    path.moveTo(o.points[0]);
    for (int i = 1; i < o.count; ++i)
        path.lineTo(o.points[std::size_t(i)]);
    path.closeSubpath();
    return path;
}

// --- Box

void Box::paint(QPainter& painter, const QRectF& rect, BoxPaintCache& c,
                std::span<const QRectF> covered) const {
    const bool hasStroke = stroke.alpha() > 0 && strokeWidth > 0;
    const bool hasGradient = !gradient.isEmpty();
    const bool hasFill = hasGradient || fill.alpha() > 0;
    if (!hasStroke && !hasFill)
        return;
    // The outline lies inside the rectangle, so neighbouring boxes do not overlap; the fill
    // reaches to the middle of the outline, like a fill under a stroke.
    const qreal inset = hasStroke ? strokeWidth / 2.0 : 0;
    const QRectF r = rect.adjusted(inset, inset, -inset, -inset);

    // A gradient runs over the box's height in the coordinates it is drawn in, which are the
    // same for every frame of a control; boxes of one style and one height share the brush.
    const bool brushStale = !c.m_valid || c.m_fill != fill || c.m_gradient != gradient ||
                            (hasGradient && (c.m_upwards != gradientUpwards || c.m_top != r.top() ||
                                             c.m_bottom != r.bottom()));
    if (brushStale) {
        if (hasGradient) {
            QLinearGradient g(0, gradientUpwards ? r.bottom() : r.top(), 0,
                              gradientUpwards ? r.top() : r.bottom());
            g.setStops(withDistinctPositions(gradient));
            c.m_brush = sharedLike(QBrush(g));
        } else {
            c.m_brush = hasFill ? sharedLike(QBrush(fill)) : QBrush();
        }
        c.m_fill = fill;
        c.m_gradient = gradient;
        c.m_upwards = gradientUpwards;
        c.m_top = r.top();
        c.m_bottom = r.bottom();
    }
    if (!c.m_valid || c.m_stroke != stroke || c.m_strokeWidth != strokeWidth) {
        // Mitred, so that square corners stay square.
        c.m_pen =
            hasStroke
                ? sharedLike(QPen(stroke, strokeWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin))
                : QPen(Qt::NoPen);
        c.m_strokeBrush = hasStroke ? sharedLike(QBrush(stroke)) : QBrush();
        c.m_stroke = stroke;
        c.m_strokeWidth = strokeWidth;
    }
    c.m_valid = true;
    const auto grid = pixelGrid(painter);
    // Translucent and partly covered pixels of a gradient are filled from the gradient drawn
    // once, opaque, down one column of device pixels, at the painter's opacity, which Qt blends
    // as one alpha: a gradient brush at any opacity below one makes Qt build and keep a colour
    // table for that opacity. The column is made when this paint first needs it and not kept:
    // kept with every box it would hold more than the tables it saves, and a zoom needs a new
    // one every frame anyway. The smoothed rows of a faded box take it as a tiled brush.
    QBrush column;
    auto translucentFill = [&]() -> const QBrush& {
        if (!hasGradient || !grid)
            return c.m_brush;
        if (column.style() != Qt::TexturePattern)
            column = gradientColumn(c.m_brush, *grid, r);
        return column;
    };
    const bool faded = painter.opacity() < 1;

    covered = covered.first(std::min(covered.size(), kMaxCovered));
    if (radius <= 0) {
        const QBrush& fillBrush = faded ? translucentFill() : c.m_brush;
        if (covered.empty() || hasStroke || !grid) {
            painter.setPen(c.m_pen);
            painter.setBrush(fillBrush);
            painter.drawRect(r);
            return;
        }
        // Around the covered parts, shrunk to whole pixels: the pieces meet on pixel edges, so
        // the unsmoothed fills cover what the whole fill would.
        std::array<QRectF, kMaxCovered> holes;
        std::size_t n = 0;
        for (const QRectF& h : covered)
            if (const QRectF whole(QPointF(grid->ceilX(h.left()), grid->ceilY(h.top())),
                                   QPointF(grid->floorX(h.right()), grid->floorY(h.bottom())));
                !whole.isEmpty())
                holes[n++] = whole;
        subtractHoles(r, std::span(holes.data(), n), [&](qreal x0, qreal y0, qreal x1, qreal y1) {
            fillOpaque(painter, QRectF(QPointF(x0, y0), QPointF(x1, y1)), fillBrush);
        });
        return;
    }
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const float fillRadius = float(std::max<qreal>(0, radius - inset));
    if (grid) {
        // What lies outside the clip (a repaint of a few damaged rectangles) is left out piece
        // by piece, so a tall box repaints only the rows that are shown.
        Skip outside;
        if (painter.hasClipping()) {
            const QRectF shown = painter.clipBoundingRect();
            outside.clip = QRectF(QPointF(grid->floorX(shown.left()), grid->floorY(shown.top())),
                                  QPointF(grid->ceilX(shown.right()), grid->ceilY(shown.bottom())));
        }
        Skip fillSkip = outside;
        for (const QRectF& h : covered) {
            const QRectF whole(QPointF(grid->ceilX(h.left()), grid->ceilY(h.top())),
                               QPointF(grid->floorX(h.right()), grid->floorY(h.bottom())));
            if (!whole.isEmpty())
                fillSkip.covered[fillSkip.coveredCount++] = whole;
        }
        if (hasStroke && stroke.alpha() == 255 && painter.opacity() >= 1) {
            // Between the corners an opaque outline hides the fill in the columns it covers
            // whole; the fill's smoothed edge, which lies in them, need not be drawn.
            if (grid->ceilX(rect.left()) <= r.left())
                fillSkip.left = grid->floorX(rect.left() + strokeWidth);
            if (grid->floorX(rect.right()) >= r.right())
                fillSkip.right = grid->ceilX(rect.right() - strokeWidth);
        }
        Pieces fillPieces, ringPieces;
        if ((!hasFill || planPieces(*grid, r, fillRadius, corners, 0, fillSkip, fillPieces)) &&
            (!hasStroke ||
             planPieces(*grid, rect, radius, corners, strokeWidth, outside, ringPieces))) {
            // The outline goes over the fill; within each, order is free. So: the fill's
            // unsmoothed rows, all smoothed rows, the outline's unsmoothed rows, switching
            // smoothing twice per box.
            const QBrush& translucent =
                faded || hasTranslucentPatches(painter, fillPieces) ? translucentFill() : c.m_brush;
            painter.setRenderHint(QPainter::Antialiasing, false);
            drawPatches(painter, *grid, fillPieces, c.m_brush, translucent);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setBrush(faded ? translucent : c.m_brush);
            drawRows(painter, fillPieces);
            painter.setBrush(c.m_strokeBrush);
            drawRows(painter, ringPieces);
            painter.setRenderHint(QPainter::Antialiasing, false);
            drawPatches(painter, *grid, ringPieces, c.m_strokeBrush, c.m_strokeBrush);
            painter.setRenderHint(QPainter::Antialiasing, antialiased);
            return;
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (hasFill) {
        painter.setBrush(faded ? translucentFill() : c.m_brush);
        const Outline o = roundedOutline(r, fillRadius, corners, deviceScale(painter));
        painter.drawPolygon(o.points.data(), o.count);
    }
    if (hasStroke) {
        painter.setBrush(c.m_strokeBrush);
        fillRing(painter, rect, radius, corners, strokeWidth);
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

// The smoothed outline and corners lie within a pixel of the edge or of the corner's radius.
OpaqueRect Box::opaqueArea(const QRectF& rect) const {
    const bool hasStroke = stroke.alpha() > 0 && strokeWidth > 0;
    if (!gradient.isEmpty() || fill.alpha() != 255 || (hasStroke && stroke.alpha() != 255))
        return {};
    if (radius <= 0 && !hasStroke)
        return {rect, false};
    const qreal inset = std::max<qreal>(radius, hasStroke ? strokeWidth : 0);
    return {rect.adjusted(inset, inset, -inset, -inset), true};
}

// --- Glow

void Glow::paintInside(QPainter& painter, const QRectF& rect, float radius, Corners corners) const {
    paintRings(painter, rect, radius, corners, -1);
}

void Glow::paintOutside(QPainter& painter, const QRectF& rect, float radius,
                        Corners corners) const {
    paintRings(painter, rect, radius, corners, 1);
}

// Rings about one unit wide, fading with the square of their distance from the outline; they
// only show while a state holds, so their one brush per paint is not worth keeping.
void Glow::paintRings(QPainter& painter, const QRectF& rect, float radius, Corners corners,
                      float direction) const {
    if (!isVisible())
        return;
    constexpr int kMaxRings = 6;
    const int rings = std::clamp(int(std::ceil(reach())), 1, kMaxRings);
    const qreal width = reach() / rings;
    const qreal opacityBefore = painter.opacity();
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int i = 0; i < rings; ++i) {
        // Ring i covers the distances i to i + 1 ring widths from the outline.
        const qreal grow = direction > 0 ? (i + 1) * width : -i * width;
        const QRectF outer = rect.adjusted(-grow, -grow, grow, grow);
        if (outer.width() <= 0 || outer.height() <= 0)
            break;
        const qreal falloff = 1 - qreal(i) / rings;
        painter.setOpacity(opacityBefore * opacity * falloff * falloff);
        fillRing(painter, outer, float(std::max<qreal>(0, radius + grow)), corners, width);
    }
    painter.setOpacity(opacityBefore);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

} // namespace ui
