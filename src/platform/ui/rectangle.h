// Rectangles: a shape with a fill (none, solid, gradient or picture) and an outline.
#pragma once

#include "control.h"
#include "style.h"

#include <QImage>

#include <functional>

namespace ui {

// An image drawn on first use and kept: large pictures cost memory only once they are shown.
class Picture {
public:
    Picture(QSize size, std::function<QImage(QSize)> draw)
        : m_size(size), m_draw(std::move(draw)) {}
    QSize size() const { return m_size; }
    // Drawn at another size and not kept: a picture stretched over a control is drawn at the
    // size it is shown at, not kept at its own and scaled down.
    QImage drawnAt(QSize size) const { return m_draw(size); }
    const QImage& image() const {
        if (m_image.isNull())
            m_image = m_draw(m_size);
        return m_image;
    }

private:
    QSize m_size;
    std::function<QImage(QSize)> m_draw;
    mutable QImage m_image;
};

class Rectangle : public Control {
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
    Box m_box;
    mutable BoxPaintCache m_boxCache;
    const Picture* m_picture = nullptr;
    PictureMode m_mode = PictureMode::Stretch;
    // A stretched picture is scaled once per device size, not on every frame.
    mutable QImage m_scaled;
    mutable QSize m_scaledFor;
};

} // namespace ui
