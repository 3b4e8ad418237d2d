// Painting and state of the simple control kinds: panels, labels, buttons, rectangles and
// progress bars.
#include "button.h"
#include "label.h"
#include "panel.h"
#include "progressbar.h"
#include "rectangle.h"
#include "style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ui {

namespace {

// A text stays inside its control, whatever its length (a caption in a column narrower than
// it): what a control draws must lie in what its repaint covers. A line that fits in its box,
// which is inside the control, needs no clip; its height is well under one and a half times the
// font size.
void drawInside(QPainter& painter, const TextBlock& block, const QRectF& box, const QString& text,
                const TextSettings& settings, const Control& owner) {
    const bool fits = !settings.wordWrap && box.height() >= 1.5 * settings.size &&
                      block.advance(text, settings, owner) <= box.width();
    if (fits) {
        block.draw(painter, box, text, settings, owner);
        return;
    }
    painter.save();
    painter.setClipRect(owner.localRect(), Qt::IntersectClip);
    block.draw(painter, box, text, settings, owner);
    painter.restore();
}

} // namespace

void Panel::paint(QPainter& painter) const {
    // An empty span leaves nothing out, so whole and partly covered painting share one path.
    paintCovered(painter, {});
}

void Panel::paintCovered(QPainter& painter, std::span<const QRectF> covered) const {
    styleAs<PanelStyle>().body.paint(painter, localRect(), m_body, covered);
}

OpaqueRect Panel::opaqueArea() const {
    return styleAs<PanelStyle>().body.opaqueArea(localRect());
}

// --- Label

Label::Label(QString name) : Control(std::move(name)) {
    setHitTest(false);
}

void Label::setText(const QString& text) {
    // Counted before the comparison, so writing the same text again counts too, though it repaints
    // nothing.
    ++m_textWrites;
    if (text == m_text)
        return;
    m_text = text;
    repaintInPlace();
}

void Label::setTextSettings(const TextSettings& s) {
    m_settings = s;
    invalidate();
}

void Label::setStyledSettings(StyledSettings styled) {
    m_styled = styled;
    invalidate();
}

TextSettings Label::effectiveTextSettings() const {
    return resolveText(m_settings, styleAs<LabelStyle>().text, m_styled);
}

void Label::paint(QPainter& painter) const {
    if (!m_text.isEmpty())
        drawInside(painter, m_block, localRect(), m_text, effectiveTextSettings(), *this);
}

// Clipped to its own rectangle or not, as drawInside() does it: the pixels direct writes are all
// inside that rectangle.
bool Label::paintDirect(const DirectPixels& direct) const {
    // An empty text returns false with nothing drawn; the fallback to paint() then draws nothing
    // either.
    return !m_text.isEmpty() &&
           m_block.drawDirect(direct, localRect(), m_text, effectiveTextSettings(), *this);
}

// --- Button

Button::Button(QString name) : Control(std::move(name)) {}

void Button::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    invalidate();
}

void Button::setTextSettings(const TextSettings& s, StyledSettings styled) {
    m_settings = s;
    m_styled = styled;
    invalidate();
}

TextSettings Button::effectiveTextSettings() const {
    const ButtonStyle& style = styleAs<ButtonStyle>();
    TextSettings r = resolveText(m_settings, style.text, m_styled);
    // Alignment comes from the style whatever `m_styled` says, so alignment set through
    // setTextSettings() has no effect on a button.
    r.horizontal = style.text.horizontal;
    r.vertical = style.text.vertical;
    return r;
}

void Button::pointerStateChanged() {
    // Only hovering fades: paint() reads the level from `m_hover`, but asks isPressed() directly.
    m_hover.setTarget(isHovered(), styleAs<ButtonStyle>().hoverFadeMs);
}

void Button::paint(QPainter& painter) const {
    const ButtonStyle& style = styleAs<ButtonStyle>();
    const bool enabled = isEnabledInTree();
    // Multiplied, not set, to keep the opacity inherited from the ancestors: 0.5 with a disabled
    // opacity of 0.4 gives 0.2. It stays in force for the caption below, so body and text fade
    // together.
    if (!enabled)
        painter.setOpacity(painter.opacity() * style.disabledOpacity);
    style.paint(painter, localRect(), enabled ? m_hover.level() : 0.0f, enabled && isPressed(),
                false, m_caches);
    if (!m_text.isEmpty())
        drawInside(painter, m_block, style.textMargins.shrink(localRect()), m_text,
                   effectiveTextSettings(), *this);
}

// --- Picture

const QImage& Picture::image(const Window* window) const {
    // Drawn on first use, and again after releaseDrawnBefore() has dropped it.
    if (m_image.isNull())
        m_image = m_draw(m_size);
    m_frame = frameOf(window);
    holdFor(window);
    return m_image;
}

HeldWhileDrawn::Released Picture::releaseDrawnBefore(std::uint64_t oldest) const {
    if (m_frame >= oldest)
        return {0, true};
    const qsizetype bytes = m_image.sizeInBytes();
    m_image = QImage();
    return {bytes, false};
}

// --- Rectangle

Rectangle::Rectangle(QString name) : Control(std::move(name)) {
    m_box.fill = QColor::fromRgba(0xFFE0E0E0);
    m_box.stroke = Qt::black;
}

void Rectangle::setBox(const Box& box) {
    m_box = box;
    invalidate();
}

void Rectangle::setFill(QColor fill) {
    m_box.fill = fill;
    m_box.gradient.clear();
    invalidate();
}

void Rectangle::setStroke(QColor stroke, float width) {
    m_box.stroke = stroke;
    m_box.strokeWidth = width;
    invalidate();
}

void Rectangle::setRadius(float radius, Corners corners) {
    m_box.radius = radius;
    m_box.corners = corners;
    invalidate();
}

void Rectangle::setPicture(const Picture* picture, PictureMode mode) {
    // Only the pointer is kept, and paint() reads through it, so the picture must outlive its use
    // here. Null goes back to painting the plain box.
    m_picture = picture;
    m_mode = mode;
    // Without this reset, a new picture at an unchanged device size would match `m_scaledFor` and
    // the old one would be drawn.
    m_scaled = QImage();
    m_scaledFor = QSize();
    invalidate();
}

HeldWhileDrawn::Released Rectangle::releaseDrawnBefore(std::uint64_t oldest) const {
    if (m_scaledFrame >= oldest)
        return {0, true};
    const qsizetype bytes = m_scaled.sizeInBytes();
    m_scaled = QImage();
    m_scaledFor = QSize();
    return {bytes, false};
}

OpaqueRect Rectangle::opaqueArea() const {
    // A picture may have transparent pixels or not fill the rectangle, so no opaque area is
    // claimed.
    return m_picture ? OpaqueRect{} : m_box.opaqueArea(localRect());
}

void Rectangle::paint(QPainter& painter) const {
    if (!m_picture) {
        m_box.paint(painter, localRect(), m_boxCache);
        return;
    }
    const QRectF r = localRect();
    painter.save();
    if (m_box.radius > 0)
        painter.setClipPath(roundedPath(r, m_box.radius, m_box.corners), Qt::IntersectClip);
    else
        painter.setClipRect(r, Qt::IntersectClip);
    if (m_mode == PictureMode::OwnSize) {
        painter.drawImage(QPointF(0, 0), m_picture->image(window()));
    } else {
        // Sized in device pixels and rounded outwards: 100 units at scale 1.5 take 150 pixels, but
        // 151 when they start at half a pixel.
        const QSize device = painter.transform().mapRect(r).toAlignedRect().size();
        if (device != m_scaledFor && !device.isEmpty()) {
            m_scaled = m_picture->drawnAt(device);
            m_scaledFor = device;
        }
        // Stamped on every paint, not just when rescaling, so that releaseDrawnBefore() sees a
        // copy still in use.
        m_scaledFrame = frameOf(window());
        holdFor(window());
        painter.drawImage(r, m_scaled);
    }
    painter.restore();
    // The border goes on after restore(), over the picture and free of its clip; working on a copy
    // leaves `m_box` as it was.
    Box outline = m_box;
    outline.fill = Qt::transparent;
    outline.paint(painter, r, m_boxCache);
}

// --- ProgressBar

void ProgressBar::setMin(float v) {
    m_min = v;
    clip();
    invalidate();
}

void ProgressBar::setMax(float v) {
    m_max = v;
    clip();
    invalidate();
}

void ProgressBar::setValue(float v) {
    const float old = m_value;
    m_value = v;
    clip();
    // Compared after clipping: at a maximum of 100, setting 150 on a full bar repaints nothing.
    if (m_value != old)
        invalidate();
}

void ProgressBar::clip() {
    // std::clamp needs its upper bound not below the lower one. While the minimum is 10 and the
    // maximum still 5, the value becomes 10.
    m_value = std::clamp(m_value, m_min, std::max(m_min, m_max));
}

void ProgressBar::paint(QPainter& painter) const {
    const ProgressBarStyle& style = styleAs<ProgressBarStyle>();
    style.track.paint(painter, localRect(), m_track);
    const float range = m_max - m_min;
    // An empty range shows the track alone and avoids dividing by zero below.
    if (range <= 0)
        return;
    const QRectF inner = localRect().adjusted(1, 1, -1, -1);
    // A bar 102 wide has 100 inside its one-unit inset; a value of 20 in 0 to 50 fills 40 of them.
    const qreal w = inner.width() * (m_value - m_min) / range;
    if (w > 0)
        style.indicator.paint(painter, QRectF(inner.topLeft(), QSizeF(w, inner.height())),
                              m_indicator);
}

} // namespace ui
