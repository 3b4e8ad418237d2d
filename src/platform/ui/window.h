// Windows that show a form: the screen window (a Qt window, frameless and full screen or a
// normal window for development) and the offscreen window that paints into an image for tests
// and screenshots. Both collect damage, lay out lazily and paint only what changed, and both
// may scale the form: a form laid out in units is shown at `scale` device pixels per unit.
#pragma once

#include "control.h"

#include "platform/text/textroom.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRegion>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace ui {

class Form;

class Window : private PaintObserver {
public:
    explicit Window(Form& form);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Form& form() const { return m_form; }
    // The client size in the form's units: the window's pixels divided by the scale.
    QSizeF size() const { return QSizeF(m_pixels) / m_scale; }
    QSize pixelSize() const { return m_pixels; }
    // Device pixels per unit of the form.
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);

    // Shows the window; the form gets the window's client size.
    virtual void show() = 0;

    // Damage in window coordinates (units), painted as the whole device pixels it touches.
    void addDamage(const QRectF& windowRect);
    void damageAll();
    // A control's own drawing changed and nothing else (Control::repaintInPlace).
    void repaintInPlace(const Control& control);
    void scheduleLayout();
    // Lays the form out if needed and paints the damaged area.
    void paintNow();
    // Frames that reached the window's surface (a window not yet on the screen paints none).
    std::uint64_t framesPainted() const { return m_framesShown; }
    // The number of the frame being painted or last painted, counted whether or not it reached
    // a surface: what a text compares to know it is resting from one frame to the next.
    std::uint64_t frameNumber() const { return m_frames; }
    // While the present frame is painted again (OffscreenWindow::paintedWhole): what is drawn
    // then draws what the frame shows and moves nothing from motion to rest.
    bool repaintingFrame() const { return m_repaintingFrame; }
    // Controls repainted over the pixels kept from under them, without a walk of the tree.
    std::uint64_t repaintsInPlace() const { return m_repaintsInPlace; }
    // Bytes of the copies of pixels kept from under controls repainted in place.
    qsizetype keptBytes() const;
    // What the texts drawn in this window are drawn from, and how.
    TextRoom& textRoom() { return m_text; }

    // Pointer input in window coordinates (units), queued through the application loop.
    void pointerPress(QPointF at);
    void pointerRelease(QPointF at);
    void pointerMove(QPointF at);
    // A press and release at one point.
    void click(QPointF at);

    // The control that takes the pointer at a window point, or nullptr.
    Control* controlAt(QPointF at) const;
    Control* hovered() const { return m_hovered; }
    Control* pressed() const { return m_pressed; }
    // Drops every reference to a control that leaves the window.
    void forget(const Control& control);
    void forgetAll();

protected:
    void setPixelSize(QSize pixels, qreal scale);
    // Paints this frame with the painter at device coordinates: the damage, by walks of the
    // tree, and what is repainted in place. `device` is the image the painter paints into, or
    // nullptr where that is not an image of device pixels (nothing is kept from under controls
    // then).
    void renderTree(QPainter& painter, QImage* device);
    void renderWhole(QPainter& painter) const;
    // renderWhole() of the present frame once more, as repaintingFrame() tells what it draws.
    void renderFrameAgain(QPainter& painter) const;
    // Paints the frame (renderTree) and shows `region`, all that it changes; false when there
    // was nowhere to paint it yet.
    virtual bool render(const QRegion& region) = 0;

private:
    void dispatchPress(QPointF at);
    void dispatchRelease(QPointF at);
    void dispatchMove(QPointF at);
    void setHovered(Control* control);
    // The device pixels that damage of a window rectangle (units) paints.
    QRect damagePixels(const QRectF& windowRect) const;
    // Sorts this frame's repaints in place into those drawn over kept pixels and those that
    // become damage.
    void takeRepaintsInPlace();
    void repaintOverKept(QPainter& painter, QImage* device);
    void reached(const Control& control, const QRectF& frame) override;
    void dropKeptIn(const QRect& pixels);

    // What lay under a control in the last frame that painted it, before its own drawing: the
    // pixels a control repainted in place is drawn over.
    struct Kept {
        const Control* control = nullptr;
        QRect pixels; // device pixels of its damage
        // Their copy; null where they are all of one opaque colour, which `colour` then holds.
        QImage under;
        std::uint64_t used = 0; // the frame that last drew it or over it
        bool taking = false;    // taken in the walk of this frame
        bool over = false;      // drawn over in this frame
        bool spoilt = false;    // something painted over it in the walk that took it
        // The one colour of all of the pixels, where they have one: put back without reading.
        std::optional<QRgb> colour;
    };
    std::vector<Kept> m_kept;
    QRegion m_walk;    // what the walks of this frame paint
    QRectF m_passArea; // of the walk under way
    // Asked to repaint in place since the last frame, and in the frame before it: a control
    // whose drawing changes in two frames in a row has the pixels under it kept.
    std::vector<const Control*> m_inPlace;
    std::vector<const Control*> m_inPlaceBefore;
    std::vector<const Control*> m_toKeep;
    QImage* m_keptDevice = nullptr; // what the walk of this frame paints into
    std::uint64_t m_repaintsInPlace = 0;

    TextRoom m_text;
    Form& m_form;
    QSize m_pixels;
    qreal m_scale = 1;
    QRegion m_damage;
    std::uint64_t m_frames = 0;
    std::uint64_t m_framesShown = 0;
    mutable bool m_repaintingFrame = false;
    Control* m_hovered = nullptr;
    Control* m_pressed = nullptr;
};

// The scale that shows a form designed for `design` units whole inside `pixels`: the smaller of
// the two ratios, so nothing is cut off and the form's client size covers the design.
qreal fitScale(QSize pixels, QSizeF design);

class OffscreenWindow final : public Window {
public:
    // `size` in device pixels; the form gets size / scale units.
    OffscreenWindow(Form& form, QSize size, qreal scale = 1);
    void show() override;
    // A new size in device pixels, at the scale it has or at `scale`.
    void resize(QSize size);
    void resize(QSize size, qreal scale);
    const QImage& image() const { return m_image; }
    // The present frame painted whole into a new image, as the full-paint setting paints every
    // frame; the window's image and its count of frames stay as they are.
    QImage paintedWhole() const;

protected:
    bool render(const QRegion& region) override;

private:
    QImage m_image;
};

class ScreenSurface;

struct ScreenOptions {
    // Valid: a normal window of this size instead of full screen (development).
    QSize windowedSize;
    // The screen to show on, by its name (QScreen::name()); empty or not found: the primary one.
    QString screenName;
    // Where the platform does no scaling of its own, the form designed for this many units is
    // fitted to the window (fitScale); empty: shown at one pixel per unit.
    QSizeF designSize;
    // Above zero: this scale instead of fitting (still only where the platform does not scale).
    qreal fixedScale = 0;
    // Keeps the pointer visible over the full-screen window (a desk worked with a mouse).
    bool showPointer = false;
};

class ScreenWindow final : public Window {
public:
    ScreenWindow(Form& form, ScreenOptions options = {});
    ~ScreenWindow() override;
    void show() override;
    // The screen the window is shown on.
    QScreen* screen() const;
    // The pixels last put on the screen, read where they are (no copy, and no share that a
    // later paint would have to copy away from); null where the surface is no image. Valid
    // until the window paints again.
    QImage shownImage() const;

protected:
    bool render(const QRegion& region) override;

private:
    friend class ScreenSurface;
    void resized(QSize pixels);
    std::unique_ptr<ScreenSurface> m_surface;
    ScreenOptions m_options;
};

} // namespace ui
