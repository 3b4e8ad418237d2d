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

#include <algorithm>
#include <cstdio>

namespace ui {

Window::Window(Form& form) : m_form(form) {
    m_form.m_window = this;
}

Window::~Window() {
    m_form.m_window = nullptr;
    if (Application::exists())
        Application::instance().windowGone(*this);
}

void Window::setPixelSize(QSize pixels, qreal scale) {
    m_pixels = pixels;
    m_scale = scale > 0 ? scale : 1;
    const QSizeF units = size();
    m_form.setClientSize(float(units.width()), float(units.height()));
    damageAll();
}

void Window::setScale(qreal scale) {
    if (scale > 0 && scale != m_scale)
        setPixelSize(m_pixels, scale);
}

qreal fitScale(QSize pixels, QSizeF design) {
    if (pixels.isEmpty() || design.isEmpty())
        return 1;
    return std::min(pixels.width() / design.width(), pixels.height() / design.height());
}

void Window::addDamage(const QRectF& r) {
    // One unit of slack covers anti-aliased edges that reach past a control's frame; the rest
    // of a device pixel that the rectangle touches is painted whole.
    const QRectF slack = r.adjusted(-1, -1, 1, 1);
    const QRectF device(slack.topLeft() * m_scale, slack.size() * m_scale);
    const QRect rect = device.toAlignedRect() & QRect(QPoint(), m_pixels);
    if (rect.isEmpty())
        return;
    m_damage += rect;
    Application::instance().windowNeedsPaint(*this);
}

void Window::damageAll() {
    if (m_pixels.isEmpty())
        return;
    m_damage = QRect(QPoint(), m_pixels);
    Application::instance().windowNeedsPaint(*this);
}

void Window::scheduleLayout() {
    Application::instance().windowNeedsPaint(*this);
}

void Window::paintNow() {
    m_form.layoutIfNeeded();
    if (m_damage.isEmpty())
        return;
    const QRegion region = fullPaint() ? QRegion(QRect(QPoint(), m_pixels)) : m_damage;
    m_damage = QRegion();
    // Counted first, so that what a frame draws sees its own number, as a whole paint of the
    // same frame (paintedWhole()) does after it.
    ++m_frames;
    if (render(region))
        ++m_framesShown;
    KeptWhileDrawn::releaseUnused(*this);
}

// Each rectangle of the damage is painted by itself, so that a few labels far apart (the clocks
// of an idle overview) repaint what lies under them, not all that their bounding box spans. Past a
// handful of rectangles the walks of the tree cost more than they save: the bounding box is
// painted once, clipped to the region. The tree is painted in device pixels: the scale is the
// transform from the form to the window, so text and boxes meet the device's own pixel grid.
void Window::renderTree(QPainter& painter, const QRegion& region) {
    if (fullPaint()) {
        renderWhole(painter);
        return;
    }
    constexpr int kMaxPasses = 8;
    const QTransform toDevice = QTransform::fromScale(m_scale, m_scale);
    auto paintArea = [&](const QRect& area) {
        painter.setTransform(toDevice);
        m_form.paintTree(painter, {QRectF(area)}, toDevice, 1.0f);
        painter.resetTransform();
    };
    if (region.rectCount() <= kMaxPasses) {
        for (const QRect& r : region) {
            painter.setClipRect(r);
            paintArea(r);
        }
        return;
    }
    painter.setClipRegion(region);
    paintArea(region.boundingRect());
}

void Window::renderWhole(QPainter& painter) const {
    const QTransform toDevice = QTransform::fromScale(m_scale, m_scale);
    painter.setTransform(toDevice);
    m_form.paintTree(painter, {QRectF(), true}, toDevice, 1.0f);
    painter.resetTransform();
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

OffscreenWindow::OffscreenWindow(Form& form, QSize size, qreal scale) : Window(form) {
    resize(size, scale);
}

void OffscreenWindow::resize(QSize size, qreal scale) {
    m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::black);
    setPixelSize(size, scale);
}

void OffscreenWindow::resize(QSize size) {
    resize(size, scale());
}

void OffscreenWindow::show() {
    damageAll();
}

QImage OffscreenWindow::paintedWhole() const {
    QImage image(m_image.size(), m_image.format());
    image.fill(Qt::black);
    QPainter painter(&image);
    renderWhole(painter);
    return image;
}

bool OffscreenWindow::render(const QRegion& region) {
    QPainter painter(&m_image);
    renderTree(painter, region);
    return true;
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
        m_owner.resized(size());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_owner.pointerPress(toUnits(e));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            m_owner.pointerRelease(toUnits(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override { m_owner.pointerMove(toUnits(e)); }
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
    QPointF toUnits(const QMouseEvent* e) const { return e->position() / m_owner.scale(); }

    ScreenWindow& m_owner;
    QBackingStore m_store;
};

namespace {
QScreen* screenNamed(const QString& name) {
    if (!name.isEmpty()) {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == name)
                return s;
        std::fprintf(stderr, "no screen named \"%s\", showing on the primary screen\n",
                     qPrintable(name));
    }
    return QGuiApplication::primaryScreen();
}
} // namespace

ScreenWindow::ScreenWindow(Form& form, ScreenOptions options)
    : Window(form), m_surface(std::make_unique<ScreenSurface>(*this)),
      m_options(std::move(options)) {
    m_surface->setSurfaceType(QSurface::RasterSurface);
    m_surface->setTitle(form.caption());
    if (QScreen* screen = screenNamed(m_options.screenName))
        m_surface->setScreen(screen);
}

ScreenWindow::~ScreenWindow() = default;

QScreen* ScreenWindow::screen() const {
    return m_surface->screen();
}

// A platform that scales by itself (a device pixel ratio other than 1, QT_SCALE_FACTOR among
// them) already shows units as it means to; ours would scale a second time.
void ScreenWindow::resized(QSize pixels) {
    qreal scale = 1;
    if (m_surface->devicePixelRatio() == 1.0)
        scale = m_options.fixedScale > 0 ? m_options.fixedScale
                                         : fitScale(pixels, m_options.designSize);
    setPixelSize(pixels, scale);
}

void ScreenWindow::show() {
    if (m_options.windowedSize.isValid()) {
        m_surface->resize(m_options.windowedSize);
        m_surface->show();
        return;
    }
    // A bare X server without a window manager leaves a full-screen request at a tiny default
    // size: give the window the screen's geometry and no frame before asking for full screen.
    m_surface->setFlags(Qt::Window | Qt::FramelessWindowHint);
    if (QScreen* screen = m_surface->screen())
        m_surface->setGeometry(screen->geometry());
    // A wall is watched, not worked with a mouse; a touch reaches the controls all the same.
    if (!m_options.showPointer)
        m_surface->setCursor(Qt::BlankCursor);
    m_surface->setWindowStates(Qt::WindowMaximized | Qt::WindowFullScreen);
    m_surface->showFullScreen();
}

bool ScreenWindow::render(const QRegion& region) {
    // What is not exposed yet is painted whole at its first expose.
    if (!m_surface->isExposed())
        return false;
    QBackingStore& store = m_surface->store();
    store.beginPaint(region);
    {
        QPainter painter(store.paintDevice());
        renderTree(painter, region);
    }
    store.endPaint();
    store.flush(region);
    return true;
}

} // namespace ui
