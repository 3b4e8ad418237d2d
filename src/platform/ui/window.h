// Windows that show a form: the screen window (a Qt window, frameless and full screen or a
// normal window for development) and the offscreen window that paints into an image for tests
// and screenshots. Both collect damage, lay out lazily and paint only what changed.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRegion>
#include <QSize>

#include <cstdint>
#include <memory>

class QPainter;

namespace ui {

class Control;
class Form;

class Window {
public:
    explicit Window(Form& form);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Form& form() const { return m_form; }
    QSize size() const { return m_size; }

    // Shows the window; the form gets the window's client size.
    virtual void show() = 0;

    void addDamage(const QRectF& windowRect);
    void damageAll();
    void scheduleLayout();
    // Lays the form out if needed and paints the damaged area.
    void paintNow();
    std::uint64_t framesPainted() const { return m_frames; }

    // Pointer input in window coordinates, queued through the application loop.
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
    void setClientSize(QSize size);
    void renderTree(QPainter& painter, const QRegion& region);
    void renderWhole(QPainter& painter) const;
    virtual void render(const QRegion& region) = 0;

private:
    void dispatchPress(QPointF at);
    void dispatchRelease(QPointF at);
    void dispatchMove(QPointF at);
    void setHovered(Control* control);

    Form& m_form;
    QSize m_size;
    QRegion m_damage;
    std::uint64_t m_frames = 0;
    Control* m_hovered = nullptr;
    Control* m_pressed = nullptr;
};

class OffscreenWindow final : public Window {
public:
    OffscreenWindow(Form& form, QSize size);
    void show() override;
    void resize(QSize size);
    const QImage& image() const { return m_image; }
    // The present frame painted whole into a new image, as the full-paint setting paints every
    // frame; the window's image and its count of frames stay as they are.
    QImage paintedWhole() const;

protected:
    void render(const QRegion& region) override;

private:
    QImage m_image;
};

class ScreenSurface;

class ScreenWindow final : public Window {
public:
    // Full screen and frameless, or, when `windowedSize` is valid, a normal window of that size.
    ScreenWindow(Form& form, QSize windowedSize = {});
    ~ScreenWindow() override;
    void show() override;

protected:
    void render(const QRegion& region) override;

private:
    friend class ScreenSurface;
    std::unique_ptr<ScreenSurface> m_surface;
    QSize m_windowedSize;
};

} // namespace ui
