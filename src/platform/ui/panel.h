// Panels (drawn by their style) and layouts (invisible containers).
#pragma once

#include "box.h"
#include "control.h"

namespace ui {

class Panel : public Control {
public:
    using Control::Control;
    void paint(QPainter& painter) const override;
    OpaqueRect opaqueArea() const override;

protected:
    QString defaultStyleName() const override { return QStringLiteral("panelstyle"); }
    void paintCovered(QPainter& painter, std::span<const QRectF> covered) const override;

private:
    mutable BoxPaintCache m_body;
};

// A container that draws nothing and lets the pointer through to what lies below.
class Layout : public Control {
public:
    explicit Layout(QString name = {}) : Control(std::move(name)) { setHitTest(false); }
};

} // namespace ui
