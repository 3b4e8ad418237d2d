// Damage collection, painting, pointer dispatch, and the two kinds of window.
#include "window.h"

#include "application.h"
#include "control.h"
#include "form.h"
#include "text.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace ui {

Window::Window(Form& form) : m_form(form) {
    m_form.m_window = this;
}

Window::~Window() {
    m_form.m_window = nullptr;
    if (Application::exists())
        Application::instance().windowGone(*this);
}

void Window::setClientSize(QSize size) {
    m_size = size;
    m_form.setSize(float(size.width()), float(size.height()));
    m_form.invalidateLayout();
    damageAll();
}

void Window::addDamage(const QRectF& r) {
    // One unit of slack covers anti-aliased edges that reach past a control's frame.
    const QRect rect = r.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(), m_size);
    if (rect.isEmpty())
        return;
    m_damage += rect;
    Application::instance().windowNeedsPaint(*this);
}

void Window::damageAll() {
    addDamage(QRectF(QPointF(), QSizeF(m_size)));
}

void Window::scheduleLayout() {
    Application::instance().windowNeedsPaint(*this);
}

void Window::paintNow() {
    m_form.layoutIfNeeded();
    if (m_damage.isEmpty())
        return;
    const QRegion region = m_damage;
    m_damage = QRegion();
    render(region);
    ++m_frames;
    TextBlock::releaseUnused(*this);
}

// Each rectangle of the damage is painted by itself, so that a few labels far apart (the clocks
// of an idle overview) repaint what lies under them, not all that their bounding box spans. Past a
// handful of rectangles the walks of the tree cost more than they save: the bounding box is
// painted once, clipped to the region.
void Window::renderTree(QPainter& painter, const QRegion& region) {
    constexpr int kMaxPasses = 8;
    if (region.rectCount() <= kMaxPasses) {
        for (const QRect& r : region) {
            painter.setClipRect(r);
            m_form.paintTree(painter, QRectF(r), QTransform(), 1.0f);
        }
        return;
    }
    painter.setClipRegion(region);
    m_form.paintTree(painter, QRectF(region.boundingRect()), QTransform(), 1.0f);
}

void Window::pointerPress(QPointF at) {
    Application::instance().post([this, at] { dispatchPress(at); }, this);
}

void Window::pointerRelease(QPointF at) {
    Application::instance().post([this, at] { dispatchRelease(at); }, this);
}

void Window::pointerMove(QPointF at) {
    Application::instance().post([this, at] { dispatchMove(at); }, this);
}

void Window::click(QPointF at) {
    pointerMove(at);
    pointerPress(at);
    pointerRelease(at);
}

Control* Window::controlAt(QPointF at) const {
    m_form.layoutIfNeeded();
    return m_form.hitTestAt(at);
}

void Window::setHovered(Control* control) {
    if (control == m_hovered)
        return;
    Control* old = m_hovered;
    m_hovered = control;
    if (old) {
        old->pointerStateChanged();
        old->invalidate();
    }
    if (control) {
        control->pointerStateChanged();
        control->invalidate();
    }
}

void Window::dispatchMove(QPointF at) {
    Control* c = controlAt(at);
    setHovered(c && c->isEnabledInTree() ? c : nullptr);
}

void Window::dispatchPress(QPointF at) {
    Control* c = controlAt(at);
    // A disabled control takes the pointer but does not react to it.
    m_pressed = c && c->isEnabledInTree() ? c : nullptr;
    if (m_pressed) {
        m_pressed->pointerStateChanged();
        m_pressed->invalidate();
    }
}

void Window::dispatchRelease(QPointF at) {
    Control* pressed = m_pressed;
    m_pressed = nullptr;
    if (!pressed)
        return;
    pressed->pointerStateChanged();
    pressed->invalidate();
    if (controlAt(at) == pressed && pressed->isEnabledInTree())
        pressed->click();
}

void Window::forget(const Control& control) {
    if (m_hovered == &control)
        m_hovered = nullptr;
    if (m_pressed == &control)
        m_pressed = nullptr;
}

void Window::forgetAll() {
    m_hovered = nullptr;
    m_pressed = nullptr;
}

// --- offscreen

OffscreenWindow::OffscreenWindow(Form& form, QSize size) : Window(form) {
    resize(size);
}

void OffscreenWindow::resize(QSize size) {
    m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::black);
    setClientSize(size);
}

void OffscreenWindow::show() {
    damageAll();
}

void OffscreenWindow::render(const QRegion& region) {
    QPainter painter(&m_image);
    renderTree(painter, region);
}

// --- screen

class ScreenSurface final : public QWindow {
public:
    explicit ScreenSurface(ScreenWindow& owner) : m_owner(owner), m_store(this) {}
    QBackingStore& store() { return m_store; }

protected:
    void exposeEvent(QExposeEvent*) override {
        if (isExposed())
            m_owner.damageAll();
    }
    void resizeEvent(QResizeEvent*) override {
        m_store.resize(size());
        m_owner.setClientSize(size());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_owner.pointerPress(e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_owner.pointerRelease(e->position());
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_owner.pointerMove(e->position()); }
    bool event(QEvent* e) override {
        // Touch screens: Qt synthesises mouse events from touches, so clicks arrive as above.
        if (e->type() == QEvent::Leave)
            m_owner.pointerMove(QPointF(-1, -1));
        // Closing the window (a window manager's close button) ends the application's loop.
        if (e->type() == QEvent::Close)
            Application::instance().quit(0);
        return QWindow::event(e);
    }

private:
    ScreenWindow& m_owner;
    QBackingStore m_store;
};

ScreenWindow::ScreenWindow(Form& form, QSize windowedSize)
    : Window(form), m_surface(std::make_unique<ScreenSurface>(*this)),
      m_windowedSize(windowedSize) {
    m_surface->setSurfaceType(QSurface::RasterSurface);
    m_surface->setTitle(form.caption());
}

ScreenWindow::~ScreenWindow() = default;

void ScreenWindow::show() {
    if (m_windowedSize.isValid()) {
        m_surface->resize(m_windowedSize);
        m_surface->show();
        return;
    }
    // A bare X server without a window manager leaves a full-screen request at a tiny default
    // size: give the window the screen's geometry and no frame before asking for full screen.
    m_surface->setFlags(Qt::Window | Qt::FramelessWindowHint);
    if (QScreen* screen = m_surface->screen())
        m_surface->setGeometry(screen->geometry());
    m_surface->setWindowStates(Qt::WindowMaximized | Qt::WindowFullScreen);
    m_surface->showFullScreen();
}

void ScreenWindow::render(const QRegion& region) {
    if (!m_surface->isExposed())
        return;
    QBackingStore& store = m_surface->store();
    store.beginPaint(region);
    {
        QPainter painter(store.paintDevice());
        renderTree(painter, region);
    }
    store.endPaint();
    store.flush(region);
}

} // namespace ui
