// Rounded rectangles, the building block of every style, and glows along their outlines.
#pragma once

#include "geometry.h"
#include "opaqueregion.h"

#include <QBrush>
#include <QColor>
#include <QGradientStops>
#include <QPen>
#include <QRectF>

#include <span>

class QPainter;
class QPainterPath;

namespace ui {

// The pen and brush last built for a box, kept by the control that paints it, so that painting
// the same look again builds nothing; every paint checks them against the box's look.
class BoxPaintCache {
private:
    friend struct Box;
    bool m_valid = false;
    QColor m_fill, m_stroke;
    float m_strokeWidth = 0;
    QGradientStops m_gradient;
    bool m_upwards = false;
    qreal m_top = 0, m_bottom = 0; // the gradient's span, in the coordinates it was drawn in
    QBrush m_brush;
    QPen m_pen;           // outlines of square boxes
    QBrush m_strokeBrush; // outlines of rounded boxes, filled as rings
};

struct Box {
    QColor fill = Qt::transparent;
    // When not empty, drawn in place of `fill`, top to bottom (bottom to top with
    // gradientUpwards). Two stops at one position make a hard edge there.
    QGradientStops gradient;
    bool gradientUpwards = false;
    QColor stroke = Qt::transparent;
    float strokeWidth = 1;
    float radius = 0;
    Corners corners = kAllCorners;

    // `covered`: parts of `rect` that something opaque painted afterwards covers; the fill
    // leaves out the first kMaxCovered of them.
    void paint(QPainter& painter, const QRectF& rect, BoxPaintCache& cache,
               std::span<const QRectF> covered = {}) const;
    static constexpr std::size_t kMaxCovered = 16;
    // Where paint() leaves every pixel of `rect` opaque; empty when nowhere is sure to be.
    OpaqueRect opaqueArea(const QRectF& rect) const;
};

// The outline of a rectangle with the listed corners rounded, radius clipped to half the
// shorter side.
QPainterPath roundedPath(const QRectF& rect, float radius, Corners corners);

// A soft halo along a shape's outline, inside it (a pressed look) or outside it (a focus ring):
// a few translucent rings rather than a blur, so it costs a handful of fills per frame.
struct Glow {
    Glow(QColor color = Qt::transparent, float softness = 0.2f, float opacity = 0.9f)
        : color(color), softness(softness), opacity(opacity) {}

    QColor color;
    float softness; // 0 to 1: how far the halo spreads
    float opacity;

    bool isVisible() const { return color.alpha() > 0 && opacity > 0; }
    // How far from the outline the halo reaches, in units.
    float reach() const { return 1 + 10 * softness; }
    void paintInside(QPainter& painter, const QRectF& rect, float radius, Corners corners) const;
    // Paints up to reach() beyond `rect`: a control showing it must repaint that much around it.
    void paintOutside(QPainter& painter, const QRectF& rect, float radius, Corners corners) const;

private:
    void paintRings(QPainter& painter, const QRectF& rect, float radius, Corners corners,
                    float direction) const;
};

} // namespace ui
