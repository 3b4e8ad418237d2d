// Resolution of styled text settings and the cached text block.
#include "text.h"

#include "application.h"
#include "blend.h"
#include "control.h"
#include "recent.h"
#include "window.h"

#include "platform/rtl/clock.h"

#include <QFontMetricsF>
#include <QPainter>

#include <malloc.h>

#include <cmath>
#include <utility>

namespace ui {

TextSettings resolveText(const TextSettings& own, const TextSettings& style,
                         StyledSettings styled) {
    TextSettings r = own;
    if (styled & Styled::Family)
        r.family = style.family;
    if (styled & Styled::Size)
        r.size = style.size;
    if (styled & Styled::FontStyle) {
        r.bold = style.bold;
        r.italic = style.italic;
    }
    if (styled & Styled::Color)
        r.color = style.color;
    return r;
}

QFont makeFont(const TextSettings& s) {
    QFont font;
    if (!s.family.isEmpty())
        font.setFamily(s.family);
    // Sizes are device-independent units, like every other length of the screens.
    font.setPixelSize(std::max(1, qRound(s.size)));
    font.setBold(s.bold);
    font.setItalic(s.italic);
    return sharedLike(font);
}

bool routeOff(const char* route) {
    static const QByteArray setting = qgetenv("VERDANE_TEXT_ROUTE");
    return setting.split(',').contains(QByteArray("no-") + route) ||
           (setting == "painter" && qstrcmp(route, "images") == 0);
}

namespace {

// Frames an image is kept after it was last drawn: a tour passes through the wall every 24 zoom
// frames and some clock repaints, so the wall's images outlast it, those of a module shown two
// stops ago do not; a view at rest releases, after as many of its repaints, what they no longer
// draw.
constexpr std::uint64_t kKeptFrames = 48;
// And a holder not drawn for this long gives back all it holds, however few frames have passed:
// a view at rest repaints its clocks once a second, so its frames alone would keep the images of
// the last zoom (the wall's, the screen before) for most of a minute. A tour's zooms follow one
// another by ten seconds; what they draw is drawn again.
constexpr std::uint64_t kKeptMs = 3000;

// The first of the holders of images, listed through the holders themselves.
const KeptWhileDrawn* g_firstListed = nullptr;

// Small images live among the other small blocks of the heap, which frees whole pages only when
// asked: past this much released, the pages they leave empty go back to the system.
constexpr qsizetype kTrimAfterBytes = 256 * 1024;

} // namespace

KeptWhileDrawn::~KeptWhileDrawn() {
    delist();
}

std::uint64_t KeptWhileDrawn::frameOf(const Window* window) {
    return window ? window->frameNumber() : 0;
}

void KeptWhileDrawn::holdFor(const Window* window) const {
    m_window = window;
    m_drawnAt = rtl::clock().tickCount();
    if (m_listed)
        return;
    m_prev = nullptr;
    m_next = g_firstListed;
    if (m_next)
        m_next->m_prev = this;
    g_firstListed = this;
    m_listed = true;
}

void KeptWhileDrawn::delist() const {
    if (!m_listed)
        return;
    (m_prev ? m_prev->m_next : g_firstListed) = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    m_prev = m_next = nullptr;
    m_listed = false;
}

void KeptWhileDrawn::releaseUnused(const Window& window) {
    const std::uint64_t frame = window.frameNumber();
    const std::uint64_t keptFrom = frame > kKeptFrames ? frame - kKeptFrames : 0;
    const std::uint64_t now = rtl::clock().tickCount();
    static qsizetype released = 0;
    for (const KeptWhileDrawn* h = g_firstListed; h;) {
        const KeptWhileDrawn* next = h->m_next;
        if (h->m_window == &window) {
            const bool idle = now - h->m_drawnAt >= kKeptMs;
            const Released r = h->releaseDrawnBefore(idle ? frame + 1 : keptFrom);
            released += r.bytes;
            if (!r.holding)
                h->delist();
        }
        h = next;
    }
    if (released >= kTrimAfterBytes) {
        malloc_trim(0);
        released = 0;
    }
}

qsizetype KeptWhileDrawn::bytesHeld() {
    qsizetype bytes = 0;
    for (const KeptWhileDrawn* h = g_firstListed; h; h = h->m_next)
        bytes += h->bytesHeldNow();
    return bytes;
}

KeptWhileDrawn::Released TextBlock::releaseDrawnBefore(std::uint64_t oldest) const {
    Released released;
    // The tiles themselves stay with the texts still drawing them and among the sets kept from
    // recent use, which bound them; only this block's hold on them goes.
    if (m_tiles && m_tilesFrame < oldest)
        m_tiles = nullptr;
    released.holding = m_tiles != nullptr;
    for (Rendered& r : m_images) {
        if (!r.image.isNull() && r.frame < oldest) {
            released.bytes += r.image.sizeInBytes();
            r = Rendered();
        }
        released.holding |= !r.image.isNull();
    }
    return released;
}

qsizetype TextBlock::bytesHeldNow() const {
    qsizetype bytes = 0;
    for (const Rendered& r : m_images)
        bytes += r.image.sizeInBytes();
    return bytes;
}

bool TextBlock::sameLayout(const QString& text, const TextSettings& s, float wrapWidth) const {
    const TextSettings& o = m_settings;
    return m_valid && text == m_text && wrapWidth == m_wrapWidth && s.family == o.family &&
           s.size == o.size && s.bold == o.bold && s.italic == o.italic && s.color == o.color &&
           s.horizontal == o.horizontal && s.wordWrap == o.wordWrap;
}

void TextBlock::layOut(const QString& text, const TextSettings& s, float wrapWidth) const {
    // A new text in the same font (a clock's next second) keeps the font it has.
    const TextSettings& o = m_settings;
    if (!m_valid || s.family != o.family || s.size != o.size || s.bold != o.bold ||
        s.italic != o.italic) {
        m_font = makeFont(s);
        m_composer = nullptr;
    }
    m_text = text;
    m_settings = s;
    m_wrapWidth = wrapWidth;
    // Drawn before: the text changed since, and may change again before it is drawn twice.
    m_changed = m_draws > 0;
    // A one-line text that changes (a clock) is composed from the glyphs its font's earlier
    // texts were shaped into, checked against real shaping in its first lines and now and then.
    constexpr std::uint32_t kCheckedLines = 2;
    m_hasLine = false;
    if (m_changed && !s.wordWrap && !routeOff("composer")) {
        if (!m_composer)
            m_composer = &GlyphComposer::of(m_font);
        m_hasLine = m_composer->line(text, s.horizontal, m_lines < kCheckedLines, m_line);
    }
    if (m_hasLine)
        ++m_lines;
    else
        m_line = ShapedLine();
    m_staticPending = m_hasLine;
    if (!m_hasLine)
        prepareStatic();
    m_valid = true;
    m_advance = -1;
    for (Rendered& r : m_images)
        r = Rendered();
}

void TextBlock::prepareStatic() const {
    m_staticPending = false;
    m_static.setText(m_text);
    m_static.setTextFormat(Qt::PlainText);
    m_static.setTextWidth(m_wrapWidth);
    QTextOption option;
    option.setAlignment(m_settings.horizontal);
    option.setWrapMode(m_settings.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    m_static.setTextOption(option);
    m_static.prepare(QTransform(), m_font);
}

QSizeF TextBlock::laidOutSize() const {
    return m_hasLine ? m_line.size : m_static.size();
}

qreal TextBlock::advance(const QString& text, const TextSettings& s) const {
    const TextSettings line = [&] {
        TextSettings t = s;
        t.wordWrap = false;
        return t;
    }();
    if (!sameLayout(text, line, -1))
        layOut(text, line, -1);
    if (m_advance < 0)
        m_advance = QFontMetricsF(m_font).horizontalAdvance(text);
    return m_advance;
}

namespace {

// Glyphs larger than this are no longer cached by the raster engine but filled as paths (past 64
// device pixels; this leaves room for rounding), which a zoom would pay for every frame: such
// text is rendered once at this size and stretched.
constexpr qreal kLargestGlyph = 60;
// How far a larger image is shrunk for a frame in motion; further, its glyphs would break up.
constexpr qreal kMostShrink = 4;
// The scales, in device pixels per pixel, a frame in motion renders text at: powers of two, so a
// zoom from the wall into a module meets one between them (the 1080p and 4K walls and modules
// are powers of two themselves), the same every time, and shrinks what it draws by less than
// half.
qreal motionScale(qreal scale) {
    return std::exp2(std::ceil(std::log2(scale)));
}
// How long a text shown shrunk waits, not drawn again, before it is drawn sharp: longer than a
// frame of a zoom, so frames in motion are not painted twice.
constexpr std::uint64_t kSharpenAfterMs = 100;

// Draws the `source` pixels of `image` over `target` (device pixels), stretched when their sizes
// differ, with the painter at device coordinates meanwhile.
void blit(QPainter& painter, const QRectF& target, const QImage& image, const QRect& source,
          qreal ratio) {
    const bool exact = target.size() == QSizeF(source.size());
    const QRectF logical(target.topLeft() / ratio, target.size() / ratio);
    auto draw = [&] {
        if (exact)
            painter.drawImage(logical.topLeft(), image, source);
        else
            painter.drawImage(logical, image, QRectF(source));
    };
    const QTransform world = painter.worldTransform();
    painter.setWorldTransform(QTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    if (target.height() < kRowsPerBlend) {
        draw();
    } else {
        const qreal left = std::floor(target.left()), right = std::ceil(target.right());
        inBlendStrips(int(std::floor(target.top())), int(std::ceil(target.bottom())),
                      [&](int top, int bottom) {
                          painter.save();
                          painter.setClipRect(QRectF(left / ratio, top / ratio,
                                                     (right - left) / ratio,
                                                     (bottom - top) / ratio),
                                              Qt::IntersectClip);
                          draw();
                          painter.restore();
                      });
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setWorldTransform(world);
}

// A text drawn once before it changes again (a clock's seconds) is rendered here and copied
// from here, so that a tick neither allocates an image nor starts a paint engine: this image
// keeps its engine between uses. Texts larger than this take an image of their own.
constexpr int kScratchPixels = 512 * 128;
QImage& scratch() {
    static QImage image;
    return image;
}

// The scratch image, at least `pixels` large, at a pixel ratio of 1; null past its size.
QImage* scratchFor(QSize pixels) {
    if (qsizetype(pixels.width()) * pixels.height() > kScratchPixels)
        return nullptr;
    QImage& image = scratch();
    if (image.width() < pixels.width() || image.height() < pixels.height())
        image = QImage(pixels.expandedTo(image.size()), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    return &image;
}

// The text's top left corner one pixel into its image, past the border.
QTransform glyphTransform(qreal scaleX, qreal scaleY) {
    return QTransform::fromTranslate(1, 1).scale(scaleX, scaleY);
}

} // namespace

// One pixel of border on each side keeps smoothed glyph edges inside the image.
QSize TextBlock::pixelsAt(qreal scaleX, qreal scaleY) const {
    const QSizeF size = laidOutSize();
    return {int(std::ceil(size.width() * scaleX)) + 2, int(std::ceil(size.height() * scaleY)) + 2};
}

void TextBlock::paintGlyphs(QImage& image, qreal scaleX, qreal scaleY) const {
    if (m_hasLine) {
        paintGlyphRun(image, glyphTransform(scaleX, scaleY), m_line.run, m_settings.color);
        return;
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setWorldTransform(glyphTransform(scaleX, scaleY));
    p.setPen(m_settings.color);
    p.setFont(m_font);
    p.drawStaticText(QPointF(0, 0), m_static);
}

// An image keeps the paint engine it was drawn with until it goes (half a kilobyte and more,
// for each of a thousand images), so the kept image is a copy of the one drawn.
void TextBlock::render(Rendered& into, qreal scaleX, qreal scaleY, qreal pixelRatio) const {
    QImage drawn(pixelsAt(scaleX, scaleY), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    paintGlyphs(drawn, scaleX, scaleY);
    into.image = drawn.copy();
    into.image.setDevicePixelRatio(pixelRatio);
    into.scaleX = scaleX;
    into.scaleY = scaleY;
}

// The same pixels as render() gives, in the top left corner of the scratch image: only they are
// cleared and copied; glyph edges past them land in the rest of the image, which nobody reads.
// A line is copied from its glyphs' tiles where `tiled` and it can be, which gives the same
// pixels.
bool TextBlock::renderScratch(qreal scaleX, qreal scaleY, qreal pixelRatio, std::uint64_t frame,
                              bool tiled) const {
    const QSize pixels = pixelsAt(scaleX, scaleY);
    QImage* scratchImage = scratchFor(pixels);
    if (!scratchImage)
        return false;
    QImage& image = *scratchImage;
    const QRect area(QPoint(), pixels);
    clearPixels(image, area);
    bool copied = false;
    if (m_hasLine && tiled && !routeOff("tiles")) {
        const QRawFont font = m_line.run.rawFont();
        if (!m_tiles || !m_tiles->fits(font, scaleX, scaleY, m_settings.color))
            m_tiles = GlyphTiles::of(font, scaleX, scaleY, m_settings.color);
        m_tilesFrame = frame;
        copied = m_tiles->draw(image, area, glyphTransform(scaleX, scaleY), m_line.run,
                               m_settings.color);
    }
    if (!copied)
        paintGlyphs(image, scaleX, scaleY);
    image.setDevicePixelRatio(pixelRatio);
    return true;
}

TextBlock::~TextBlock() {
    if (m_sharpenPending && Application::exists())
        Application::instance().cancelPosted(this);
}

// One call waits at a time; drawn again meanwhile, it waits for the moment after that draw.
void TextBlock::sharpenLater(const Control& owner) const {
    if (m_sharpenPending)
        return;
    m_sharpenPending = true;
    Application::instance().postAt(
        drawnAt() + kSharpenAfterMs,
        [this, &owner] {
            m_sharpenPending = false;
            if (!m_shrunk)
                return;
            if (rtl::clock().tickCount() - drawnAt() < kSharpenAfterMs) {
                sharpenLater(owner);
                return;
            }
            m_sharpen = true;
            if (Window* window = owner.window())
                window->addDamage(owner.windowRect());
        },
        this);
}

TextBlock::Rendered* TextBlock::find(qreal scaleX, qreal scaleY) const {
    for (Rendered& r : m_images)
        if (r.at(scaleX, scaleY))
            return &r;
    return nullptr;
}

TextBlock::Rendered* TextBlock::nearestLarger(qreal scaleX, qreal scaleY) const {
    Rendered* best = nullptr;
    for (Rendered& r : m_images)
        if (!r.image.isNull() && r.scaleX >= scaleX && r.scaleY >= scaleY &&
            r.scaleY <= scaleY * kMostShrink && (!best || r.scaleY < best->scaleY))
            best = &r;
    return best;
}

TextBlock::Rendered& TextBlock::restSlot() const {
    Rendered& a = m_images[0];
    Rendered& b = m_images[1];
    return a.image.isNull() ? a : b.image.isNull() ? b : a.used <= b.used ? a : b;
}

QPointF TextBlock::placedIn(const QRectF& box, const QString& text, const TextSettings& s) const {
    const float wrapWidth = s.wordWrap ? float(box.width()) : -1.0f;
    if (!sameLayout(text, s, wrapWidth))
        layOut(text, s, wrapWidth);
    const QSizeF size = laidOutSize();
    qreal x = box.left();
    if (!s.wordWrap) {
        if (s.horizontal & Qt::AlignHCenter)
            x += (box.width() - size.width()) / 2;
        else if (s.horizontal & Qt::AlignRight)
            x += box.width() - size.width();
    }
    qreal y = box.top();
    if (s.vertical & Qt::AlignVCenter)
        y += (box.height() - size.height()) / 2;
    else if (s.vertical & Qt::AlignBottom)
        y += box.height() - size.height();
    return {x, y};
}

// A changed line, repainted in place, written straight into the window's pixels from the tiles
// it was copied from last: the pixels draw() gives by renderScratch() and the painter's copy of
// them, with neither, and the same state after it. Only where draw() would copy the line from
// its tiles and every pixel of ink falls where the clips surely let it through; false, with
// nothing drawn and nothing changed that draw() would not change alike, otherwise.
bool TextBlock::drawDirect(const DirectPixels& direct, const QRectF& box, const QString& text,
                           const TextSettings& s, const Control& owner) const {
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return false;
    const QPointF at = direct.world.map(placedIn(box, text, s));
    const qreal sx = direct.world.m11(), sy = direct.world.m22();
    const Window* window = owner.window();
    const std::uint64_t frame = frameOf(window);
    const bool sameScale = sx == m_seenScaleX && sy == m_seenScaleY;
    if (!m_changed || !m_hasLine || !m_tiles || !window || window->repaintingFrame() ||
        !sameScale || frame == m_seenFrame || m_seenFrame == ~std::uint64_t(0) || sx <= 0 ||
        sy <= 0 || qreal(m_font.pixelSize()) * sy > kLargestGlyph || find(sx, sy))
        return false;
    const QRect pixels(QPoint(), pixelsAt(sx, sy));
    QImage* canvas = scratchFor(pixels.size());
    const QPoint corner(int(std::round(at.x())) - 1, int(std::round(at.y())) - 1);
    QRect written;
    if (!canvas ||
        !m_tiles->drawOver(*direct.image, corner, pixels, direct.clip, glyphTransform(sx, sy),
                           m_line.run, m_settings.color, *canvas, pixels, written))
        return false;
    m_seenFrame = frame;
    m_changed = false;
    m_tilesFrame = frame;
    ++m_draws;
    holdFor(window);
    // Only the glyphs' pixels were written: the next repaint in place puts back only those.
    m_drawn = written;
    return true;
}

void TextBlock::draw(QPainter& painter, const QRectF& box, const QString& text,
                     const TextSettings& s, const Control& owner) const {
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    const auto [x, y] = placedIn(box, text, s);

    const QTransform device = painter.deviceTransform();
    const qreal sx = device.m11(), sy = device.m22();
    if (device.type() > QTransform::TxScale || sx <= 0 || sy <= 0 || routeOff("images")) {
        if (m_staticPending)
            prepareStatic();
        painter.setFont(m_font);
        painter.setPen(s.color);
        painter.drawStaticText(QPointF(x, y), m_static);
        m_drawn = QRect();
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPointF at = device.map(QPointF(x, y));
    Window* window = owner.window();
    const std::uint64_t frame = frameOf(window);
    auto blitTo = [&](const QRectF& target, const QImage& image, const QRect& source) {
        blit(painter, target, image, source, ratio);
        m_drawn = target.toAlignedRect();
    };
    // Copied to whole device pixels, so the copy is exact; stretched where it falls.
    auto show = [&](Rendered& r) {
        r.used = ++m_draws;
        r.frame = frame;
        holdFor(window);
        m_shrunk = m_sharpen = false;
        if (r.scaleX == sx && r.scaleY == sy) {
            const QPointF corner(std::round(at.x()) - 1, std::round(at.y()) - 1);
            blitTo(QRectF(corner, QSizeF(r.image.size())), r.image, r.image.rect());
            return;
        }
        const qreal kx = sx / r.scaleX, ky = sy / r.scaleY;
        blitTo(QRectF(at.x() - kx, at.y() - ky, r.image.width() * kx, r.image.height() * ky),
               r.image, r.image.rect());
    };
    // A text that changed since it was drawn (a clock's next second) is put together in the
    // scratch image, from its glyphs' tiles where it can be: the pixels render() gives, without
    // an image made for each text. `tiled`: at the scale of the frame before, not in a zoom.
    const auto fromScratch = [&](qreal scaleX, qreal scaleY, qreal pixelRatio, bool tiled) {
        if (!std::exchange(m_changed, false) ||
            !renderScratch(scaleX, scaleY, pixelRatio, frame, tiled))
            return false;
        ++m_draws;
        if (m_tiles)
            holdFor(window);
        return true;
    };
    const qreal pixelSize = qreal(m_font.pixelSize());
    if (pixelSize * sy > kLargestGlyph) {
        // Always rendered at the same scale, whatever the frame's: tiles hold at every frame.
        const qreal imageY = kLargestGlyph / pixelSize, imageX = imageY * sx / sy;
        Rendered* r = find(imageX, imageY);
        if (!r && fromScratch(imageX, imageY, 1.0, true)) {
            const qreal kx = sx / imageX, ky = sy / imageY;
            const QSize pixels = pixelsAt(imageX, imageY);
            blitTo(QRectF(at.x() - kx, at.y() - ky, pixels.width() * kx, pixels.height() * ky),
                   scratch(), QRect(QPoint(), pixels));
            return;
        }
        if (!r) {
            r = &restSlot();
            render(*r, imageX, imageY, 1.0);
        }
        show(*r);
        return;
    }
    // Frames count, not draws: a text out of view for a while may come back at the scale it
    // left at, in the middle of another zoom. One last shown shrunk is at rest where it was
    // once it has not been drawn for a moment, and until then shown shrunk: a frame that
    // repaints only part of it would leave the rest of it shrunk beside its sharp part.
    const bool firstFrame = m_seenFrame == ~std::uint64_t(0);
    const bool sameScale = sx == m_seenScaleX && sy == m_seenScaleY;
    const bool again = window && window->repaintingFrame();
    const bool atRest = !again && sameScale && (m_shrunk ? m_sharpen : frame == m_seenFrame + 1);
    if (!again && frame != m_seenFrame) {
        m_seenScaleX = sx;
        m_seenScaleY = sy;
        m_seenFrame = frame;
    }
    if (Rendered* r = find(sx, sy)) {
        show(*r);
        return;
    }
    // Drawn once, not kept: a text at rest is kept from its second frame on.
    // Tiles pay where the text changes again at the same scale, not in the frames of a zoom.
    if (fromScratch(sx, sy, ratio, sameScale)) {
        const QSize pixels = pixelsAt(sx, sy);
        const QPointF corner(std::round(at.x()) - 1, std::round(at.y()) - 1);
        blitTo(QRectF(corner, QSizeF(pixels)), scratch(), QRect(QPoint(), pixels));
        return;
    }
    // Shrunk for a frame in motion: should the text come to rest here (a zoom's last frame at a
    // scale whose image was released), it is drawn sharp once the zoom has ended.
    auto showShrunk = [&](Rendered& r) {
        show(r);
        m_shrunk = true;
        if (window)
            sharpenLater(owner);
    };
    if (!atRest && !routeOff("shrink")) {
        if (Rendered* r = nearestLarger(sx, sy)) {
            showShrunk(*r);
            return;
        }
    }
    // At rest, or in motion with nothing larger to shrink. Frames in motion take the image kept
    // for motion once the two others hold a scale each.
    const bool restFree = m_images[0].image.isNull() || m_images[1].image.isNull();
    Rendered& slot = atRest || restFree ? restSlot() : m_images[2];
    if (atRest) {
        render(slot, sx, sy, ratio);
        show(slot);
        return;
    }
    // Only a scale that moved since the block's last frame is a zoom's: a first frame, or a
    // scale met again (drawn again in the same frame, or back at the scale it left at) is drawn
    // exact.
    const qreal k =
        firstFrame || sameScale || routeOff("shrink") ? 1 : motionScale(sy / ratio) * ratio / sy;
    render(slot, sx * k, sy * k, ratio);
    if (k == 1)
        show(slot);
    else
        showShrunk(slot);
}

} // namespace ui
