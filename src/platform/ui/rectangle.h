// Rectangles: a shape with a fill (none, solid, gradient or picture) and an outline.
#pragma once

#include "control.h"
#include "held.h"
#include "style.h"

#include <QImage>

#include <functional>

namespace ui {

// An image drawn on first use and kept while it is drawn: large pictures cost memory only while
// they are shown. Drawing is deterministic, so a picture released and drawn again is the same.
class Picture : public HeldWhileDrawn {
public:
    Picture(QSize size, std::function<QImage(QSize)> draw)
        : m_size(size), m_draw(std::move(draw)) {}
    QSize size() const { return m_size; }
    // Drawn at another size and not kept: a picture stretched over a control is drawn at the
    // size it is shown at, not kept at its own and scaled down.
    QImage drawnAt(QSize size) const { return m_draw(size); }
    // At its own size, for a frame of `window`; drawn outside a window, it is kept.
    const QImage& image(const Window* window = nullptr) const;

private:
    Released releaseDrawnBefore(std::uint64_t oldest) const override;
    qsizetype bytesHeldNow() const override { return m_image.sizeInBytes(); }

    QSize m_size;
    std::function<QImage(QSize)> m_draw;
    mutable QImage m_image;
    mutable std::uint64_t m_frame = 0; // the window's frame it was last drawn in
};

class Rectangle : public Control, public HeldWhileDrawn {
public:
    enum class PictureMode { Stretch, OwnSize };

    explicit Rectangle(QString name = {});

    // Defaults: fill FFE0E0E0, outline black 1 wide, square corners.
    const Box& box() const { return m_box; }
    void setBox(const Box& box);
    void setFill(QColor fill);
    void setStroke(QColor stroke, float width = 1);
    void setRadius(float radius, Corners corners = kAllCorners);
    // A picture in place of the fill (not owned; it outlives the rectangle).
    void setPicture(const Picture* picture, PictureMode mode);
    const Picture* picture() const { return m_picture; }

    void paint(QPainter& painter) const override;
    OpaqueRect opaqueArea() const override;

private:
    Released releaseDrawnBefore(std::uint64_t oldest) const override;
    qsizetype bytesHeldNow() const override { return m_scaled.sizeInBytes(); }

    Box m_box;
    mutable BoxPaintCache m_boxCache;
    const Picture* m_picture = nullptr;
    PictureMode m_mode = PictureMode::Stretch;
    // A stretched picture is drawn once per device size, not on every frame, and released when
    // the rectangle has not been drawn for a while.
    mutable QImage m_scaled;
    mutable QSize m_scaledFor;
    mutable std::uint64_t m_scaledFrame = 0;
};

} // namespace ui
