// Damage collection, painting, pointer dispatch, and the two kinds of window.
#include "window.h"

#include "application.h"
#include "blend.h"
#include "control.h"
#include "form.h"
#include "held.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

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

namespace {
// Frames a control's kept pixels outlast its last repaint in place: after that it is taken to
// be at rest, and what lay under it is given back.
constexpr std::uint64_t kKeptPixelFrames = 48;
// All the pixels kept from under controls, at most: a few labels that change every second.
constexpr qsizetype kKeptBytes = 1024 * 1024;
} // namespace

// One unit of slack covers anti-aliased edges that reach past a control's frame; the rest of a
// device pixel that the rectangle touches is painted whole.
QRect Window::damagePixels(const QRectF& r) const {
    const QRectF slack = r.adjusted(-1, -1, 1, 1);
    const QRectF device(slack.topLeft() * m_scale, slack.size() * m_scale);
    return device.toAlignedRect() & QRect(QPoint(), m_pixels);
}

void Window::addDamage(const QRectF& r) {
    const QRect rect = damagePixels(r);
    if (rect.isEmpty())
        return;
    m_damage += rect;
    dropKeptIn(rect);
    Application::instance().windowNeedsPaint(*this);
}

void Window::damageAll() {
    if (m_pixels.isEmpty())
        return;
    m_damage = QRect(QPoint(), m_pixels);
    m_kept.clear();
    Application::instance().windowNeedsPaint(*this);
}

// Whatever is painted anew where pixels were kept changes what lies under their control.
void Window::dropKeptIn(const QRect& pixels) {
    std::erase_if(m_kept, [&](const Kept& k) { return k.pixels.intersects(pixels); });
}

void Window::repaintInPlace(const Control& control) {
    if (std::find(m_inPlace.begin(), m_inPlace.end(), &control) == m_inPlace.end())
        m_inPlace.push_back(&control);
    Application::instance().windowNeedsPaint(*this);
}

// A control with pixels kept from under it, where nothing else of this frame paints, is drawn
// over them; the others become damage, and those that asked in the frame before too have what
// lies under them kept by this frame's walk. Damage added here may reach kept pixels of others,
// which then become damage in turn.
void Window::takeRepaintsInPlace() {
    m_toKeep.clear();
    auto keptOf = [this](const Control* c) {
        return std::find_if(m_kept.begin(), m_kept.end(),
                            [c](const Kept& k) { return k.control == c; });
    };
    auto toDamage = [this](const Control* c, const QRect& pixels) {
        m_damage += pixels;
        if (std::find(m_inPlaceBefore.begin(), m_inPlaceBefore.end(), c) != m_inPlaceBefore.end())
            m_toKeep.push_back(c);
    };
    for (const Control* c : m_inPlace) {
        if (!c->isShownInTree())
            continue;
        const QRect pixels = damagePixels(c->windowRect());
        if (pixels.isEmpty())
            continue;
        auto kept = keptOf(c);
        if (!fullPaint() && kept != m_kept.end() && kept->pixels == pixels) {
            kept->over = true;
            continue;
        }
        if (kept != m_kept.end())
            m_kept.erase(kept);
        toDamage(c, pixels);
    }
    for (bool again = true; again;) {
        again = false;
        for (auto k = m_kept.begin(); k != m_kept.end();) {
            if (!m_damage.intersects(k->pixels)) {
                ++k;
                continue;
            }
            if (k->over) {
                toDamage(k->control, k->pixels);
                again = true;
            }
            k = m_kept.erase(k);
        }
    }
    std::swap(m_inPlaceBefore, m_inPlace);
    m_inPlace.clear();
}

void Window::scheduleLayout() {
    Application::instance().windowNeedsPaint(*this);
}

void Window::paintNow() {
    m_form.layoutIfNeeded();
    takeRepaintsInPlace();
    QRegion region = fullPaint() ? QRegion(QRect(QPoint(), m_pixels)) : m_damage;
    m_walk = region;
    for (const Kept& k : m_kept)
        if (k.over)
            region += k.pixels;
    if (region.isEmpty())
        return;
    m_damage = QRegion();
    // Counted first, so that what a frame draws sees its own number, as a whole paint of the
    // same frame (paintedWhole()) does after it.
    ++m_frames;
    if (render(region))
        ++m_framesShown;
    m_walk = QRegion();
    for (Kept& k : m_kept)
        k.over = false;
    std::erase_if(m_kept, [this](const Kept& k) { return k.used + kKeptPixelFrames < m_frames; });
    HeldWhileDrawn::releaseUnused(*this);
}

// Each rectangle of the damage is painted by itself, so that a few labels far apart repaint what
// lies under them, not all that their bounding box spans. Past a handful of rectangles the walks
// of the tree cost more than they save: the bounding box is painted once, clipped to the region.
// The tree is painted in device pixels: the scale is the transform from the form to the window,
// so text and boxes meet the device's own pixel grid. A walk of one rectangle is clipped to it
// alone, so what it leaves under a control it reaches is all that lies under it there: it keeps
// those pixels for the controls that repaint in place, unless something painted later reaches
// them.
void Window::renderTree(QPainter& p, QImage* device) {
    if (fullPaint()) {
        renderWhole(p);
        return;
    }
    constexpr int kMaxPasses = 8;
    const QTransform toDevice = QTransform::fromScale(m_scale, m_scale);
    const bool keep = !m_toKeep.empty() && device && device->devicePixelRatio() == 1.0;
    m_keptDevice = keep ? device : nullptr;
    if (!m_walk.isEmpty()) {
        auto paintArea = [&](const QRect& area, PaintObserver* observer) {
            p.setTransform(toDevice);
            m_form.paintTree(p, {QRectF(area), false, observer, nullptr, nullptr, {}}, toDevice,
                             1.0f);
            p.resetTransform();
        };
        if (m_walk.rectCount() <= kMaxPasses) {
            for (const QRect& r : m_walk) {
                p.setClipRect(r);
                m_passArea = QRectF(r);
                paintArea(r, keep ? this : nullptr);
            }
        } else {
            p.setClipRegion(m_walk);
            paintArea(m_walk.boundingRect(), nullptr);
        }
    }
    m_keptDevice = nullptr;
    std::erase_if(m_kept, [](const Kept& k) { return k.taking && k.spoilt; });
    for (Kept& k : m_kept)
        k.taking = false;
    repaintOverKept(p, device && device->devicePixelRatio() == 1.0 ? device : nullptr);
}

namespace {

// The colour of every pixel of a 32-bit image, where they all have the same.
std::optional<QRgb> oneColour(const QImage& image) {
    if (image.isNull() || image.depth() != 32)
        return std::nullopt;
    const auto* first = reinterpret_cast<const QRgb*>(image.constScanLine(0));
    const int width = image.width();
    if (!std::all_of(first, first + width, [&](QRgb p) { return p == first[0]; }))
        return std::nullopt;
    for (int y = 1; y < image.height(); ++y)
        if (std::memcmp(image.constScanLine(y), first, std::size_t(width) * 4) != 0)
            return std::nullopt;
    return first[0];
}

} // namespace

qsizetype Window::keptBytes() const {
    qsizetype bytes = 0;
    for (const Kept& k : m_kept)
        bytes += k.under.sizeInBytes();
    return bytes;
}

// Pixels kept in this walk lie inside its rectangle, which it alone paints in this frame.
void Window::reached(const Control& control, const QRectF& frame) {
    const QRectF reach = frame.adjusted(-m_scale, -m_scale, m_scale, m_scale) & m_passArea;
    for (Kept& k : m_kept)
        if (k.taking && k.control != &control && reach.intersects(QRectF(k.pixels)))
            k.spoilt = true;
    if (std::find(m_toKeep.begin(), m_toKeep.end(), &control) == m_toKeep.end())
        return;
    const QRect pixels = damagePixels(control.windowRect());
    const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4 + keptBytes();
    if (!m_passArea.contains(QRectF(pixels)) || bytes > kKeptBytes)
        return;
    QImage under = m_keptDevice->copy(pixels);
    const std::optional<QRgb> colour = oneColour(under);
    // A control over one colour (a clock on its tile) keeps no copy: at 3840 x 2160 a few
    // clocks' would hold most of a megabyte.
    if (colour && qAlpha(*colour) == 255)
        under = QImage();
    m_kept.push_back({&control, pixels, std::move(under), m_frames, true, false, false, colour});
}

// The kept pixels put back, then the control drawn over them by a walk of the tree that paints
// it alone, so its ancestors' transforms, opacities and clips are applied as in every frame.
// Where `device` is the image painted into, the pixels are put back row by row, and the control
// may write its own pixels there too (Control::paintDirect) when the walk finds it opaque; over
// one colour they are put back when the walk reaches the control, by the control itself where
// it writes its own pixels, so that it may leave those that would come out the same.
void Window::repaintOverKept(QPainter& painter, QImage* device) {
    const QTransform toDevice = QTransform::fromScale(m_scale, m_scale);
    // Written through an image shared with another, the pixels would go to a copy of it, not to
    // what the painter paints.
    const bool writable = device && device->isDetached() &&
                          (device->format() == QImage::Format_RGB32 ||
                           device->format() == QImage::Format_ARGB32_Premultiplied);
    for (Kept& k : m_kept) {
        if (!k.over)
            continue;
        k.used = m_frames;
        ++m_repaintsInPlace;
        // Outside what the control drew last, the pixels are still those kept.
        const QRect drawn = k.control->drawnPixels();
        const QRect back = drawn.isNull() ? k.pixels : drawn & k.pixels;
        const bool direct = writable && device->rect().contains(k.pixels);
        // Put back by the walk or the control over one colour (a clock's tick leaves the glyphs
        // that stay), here otherwise.
        QRect pending = direct && k.colour ? back : QRect();
        if (direct && !k.colour) {
            const auto bytes = std::size_t(back.width()) * 4;
            for (int y = back.top(); y <= back.bottom(); ++y)
                std::memcpy(reinterpret_cast<QRgb*>(device->scanLine(y)) + back.left(),
                            k.under.constScanLine(y - k.pixels.top()) +
                                std::size_t(back.left() - k.pixels.left()) * 4,
                            bytes);
        } else if (!direct) {
            painter.setClipRect(k.pixels);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            if (k.under.isNull())
                painter.fillRect(back, QColor::fromRgb(*k.colour));
            else
                painter.drawImage(back.topLeft(), k.under, back.translated(-k.pixels.topLeft()));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        painter.setClipRect(k.pixels);
        painter.setTransform(toDevice);
        m_form.paintTree(painter,
                         {QRectF(k.pixels), false, nullptr, k.control, direct ? device : nullptr,
                          k.colour, direct ? &pending : nullptr},
                         toDevice, 1.0f);
        // The walk did not reach the control.
        if (!pending.isEmpty())
            fillPixels(*device, pending, *k.colour);
        painter.resetTransform();
    }
}

void Window::renderFrameAgain(QPainter& painter) const {
    m_repaintingFrame = true;
    renderWhole(painter);
    m_repaintingFrame = false;
}

void Window::renderWhole(QPainter& painter) const {
    const QTransform toDevice = QTransform::fromScale(m_scale, m_scale);
    painter.setTransform(toDevice);
    m_form.paintTree(painter, {QRectF(), true, nullptr, nullptr, nullptr, {}}, toDevice, 1.0f);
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
    std::erase(m_inPlace, &control);
    std::erase(m_inPlaceBefore, &control);
    std::erase_if(m_kept, [&](const Kept& k) { return k.control == &control; });
}

void Window::forgetAll() {
    m_hovered = nullptr;
    m_pressed = nullptr;
    m_inPlace.clear();
    m_inPlaceBefore.clear();
    m_kept.clear();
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
    renderFrameAgain(painter);
    return image;
}

bool OffscreenWindow::render(const QRegion&) {
    QPainter painter(&m_image);
    renderTree(painter, &m_image);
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
        QPaintDevice* device = store.paintDevice();
        QPainter painter(device);
        renderTree(painter,
                   device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr);
    }
    store.endPaint();
    store.flush(region);
    return true;
}

QImage ScreenWindow::shownImage() const {
    QPaintDevice* device = m_surface->store().paintDevice();
    if (!device || device->devType() != QInternal::Image || framesPainted() == 0)
        return {};
    const auto& image = *static_cast<const QImage*>(device);
    return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                  image.format());
}

} // namespace ui
