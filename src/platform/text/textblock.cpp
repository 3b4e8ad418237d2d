// Resolution of styled text settings, and the text block with its routes.
#include "textblock.h"

#include "textroom.h"

#include "platform/rtl/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/blend.h"
#include "platform/ui/control.h"
#include "platform/ui/recent.h"
#include "platform/ui/window.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace ui {

TextSettings resolveText(const TextSettings& own, const TextSettings& style,
                         StyledSettings styled) {
    TextSettings r = own;
    if (styled & Styled::Family) {
        r.family = style.family;
        r.tabularFamily = style.tabularFamily;
    }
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
    const QString& family =
        s.tabularFigures && !s.tabularFamily.isEmpty() ? s.tabularFamily : s.family;
    if (!family.isEmpty())
        font.setFamily(family);
    // Sizes are device-independent units, like every other length of the screens.
    font.setPixelSize(std::max(1, qRound(s.size)));
    font.setBold(s.bold);
    font.setItalic(s.italic);
    return sharedLike(font);
}

namespace {

bool sameFont(const TextSettings& a, const TextSettings& b) {
    return a.family == b.family && a.tabularFamily == b.tabularFamily &&
           a.tabularFigures == b.tabularFigures && a.size == b.size && a.bold == b.bold &&
           a.italic == b.italic;
}

TextRoom* roomOf(const Control& owner) {
    Window* window = owner.window();
    return window ? &window->textRoom() : nullptr;
}

} // namespace

HeldWhileDrawn::Released TextBlock::releaseDrawnBefore(std::uint64_t oldest) const {
    Released released;
    // The tiles themselves stay with the texts still drawing them and among the sets held from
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
    return m_valid && text == m_text && wrapWidth == m_wrapWidth && sameFont(s, o) &&
           s.color == o.color && s.horizontal == o.horizontal && s.wordWrap == o.wordWrap;
}

void TextBlock::layOut(const QString& text, const TextSettings& s, float wrapWidth,
                       TextRoom* room) const {
    // A new text in the same font (a clock's next second) keeps the font it has.
    if (!m_valid || !sameFont(s, m_settings)) {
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
    if (m_changed && !s.wordWrap && room) {
        // Found by the font's key, which is written out afresh each time it is asked for.
        if (!m_composer || m_composerRoom != room) {
            m_composer = &room->composer(m_font);
            m_composerRoom = room;
        }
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

void TextBlock::setUpStatic(QStaticText& text) const {
    text.setText(m_text);
    text.setTextFormat(Qt::PlainText);
    text.setTextWidth(m_wrapWidth);
    QTextOption option;
    option.setAlignment(m_settings.horizontal);
    option.setWrapMode(m_settings.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    text.setTextOption(option);
    text.prepare(QTransform(), m_font);
}

void TextBlock::prepareStatic() const {
    m_staticPending = false;
    setUpStatic(m_static);
}

QSizeF TextBlock::laidOutSize() const {
    return m_hasLine ? m_line.size : m_static.size();
}

qreal TextBlock::advance(const QString& text, const TextSettings& s, const Control& owner) const {
    const TextSettings line = [&] {
        TextSettings t = s;
        t.wordWrap = false;
        return t;
    }();
    if (!sameLayout(text, line, -1))
        layOut(text, line, -1, roomOf(owner));
    if (m_advance < 0)
        m_advance = QFontMetricsF(m_font).horizontalAdvance(text);
    return m_advance;
}

namespace {

// Glyphs larger than this would be cached by the painter anew at every scale a zoom meets, or past
// its cache filled from their outlines: in motion such text is drawn at this size, the same for
// every frame, and stretched.
constexpr qreal kLargestCachedGlyph = 60;
// How far a larger image is shrunk for a frame in motion; further, its glyphs would break up.
constexpr qreal kMostShrink = 4;
// The scales, in device pixels per pixel, a frame in motion renders text at: powers of two, so a
// zoom between two views at powers of two meets one between them, the same every time, and
// shrinks what it draws by less than half.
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

// A scale to 2^-24: the same scale reached through other arithmetic (a pan's steps, a view's
// transforms multiplied in another order) is the same scale, and meets its image again.
qreal snapped(qreal scale) {
    return std::ldexp(std::round(std::ldexp(scale, 24)), -24);
}

// A device position as whole pixels and the fraction of a pixel past them, in 1/64 pixel as the
// painter places glyphs: the same place reached through other arithmetic (a pan's steps) is the
// same place.
void splitPlace(QPointF at, QPointF& whole, QPointF& fraction) {
    const QPointF sixtyfourths(std::round(at.x() * 64), std::round(at.y() * 64));
    whole = QPointF(std::floor(sixtyfourths.x() / 64), std::floor(sixtyfourths.y() / 64));
    fraction = sixtyfourths / 64 - whole;
}

// The text's top left corner one pixel into its image, past the border, at the fraction of a
// device pixel where it falls on the screen: the image copied to whole pixels puts each glyph
// where the painter would.
QTransform glyphTransform(qreal scaleX, qreal scaleY, QPointF fraction) {
    return QTransform::fromTranslate(1 + fraction.x(), 1 + fraction.y()).scale(scaleX, scaleY);
}

// A static text drawn by the painter into `image` through `transform`.
void paintStatic(QImage& image, const QTransform& transform, const QStaticText& text,
                 const QFont& font, const QColor& color) {
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setWorldTransform(transform);
    p.setPen(color);
    p.setFont(font);
    p.drawStaticText(QPointF(0, 0), text);
}

} // namespace

// One pixel of border on each side keeps smoothed glyph edges inside the image, and one more
// on the right and bottom the fraction a text may be moved by.
QSize TextBlock::pixelsAt(qreal scaleX, qreal scaleY) const {
    const QSizeF size = laidOutSize();
    return {int(std::ceil(size.width() * scaleX)) + 3, int(std::ceil(size.height() * scaleY)) + 3};
}

void TextBlock::paintGlyphs(QImage& image, qreal scaleX, qreal scaleY, QPointF fraction) const {
    const QTransform transform = glyphTransform(scaleX, scaleY, fraction);
    if (m_hasLine) {
        paintGlyphRun(image, transform, m_line.run, m_settings.color);
        return;
    }
    paintStatic(image, transform, m_static, m_font, m_settings.color);
}

// The plain way, and the reference of every other: the text laid out afresh, shaped into a line
// where the block lays it out as one or as a static text otherwise, and drawn by the painter,
// each time, into an image of its own that is copied to whole device pixels as every route
// copies its text. (The painter blends glyphs onto opaque pixels through a gamma curve and onto
// transparent ones without, so a text drawn straight into the frame would differ from every
// image copied by that blend alone; and it places the glyphs of a run and of a static text by
// its own rounding each, so each is compared with its own kind.) Through more than a scale,
// straight into the frame.
void TextBlock::paintByPainter(QPainter& painter, QPointF place, qreal ratio) const {
    QStaticText fresh;
    setUpStatic(fresh);
    const QTransform device = painter.deviceTransform();
    const qreal sx = snapped(device.m11()), sy = snapped(device.m22());
    if (device.type() > QTransform::TxScale || sx <= 0 || sy <= 0) {
        painter.setFont(m_font);
        painter.setPen(m_settings.color);
        painter.drawStaticText(place, fresh);
        return;
    }
    const QPointF at = device.map(place);
    QPointF whole, fraction;
    splitPlace(at, whole, fraction);
    const QTransform transform = glyphTransform(sx, sy, fraction);
    QImage image(pixelsAt(sx, sy), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    ShapedLine shaped;
    if (m_hasLine && shapeLine(m_text, m_font, m_settings.horizontal, shaped))
        paintGlyphRun(image, transform, shaped.run, m_settings.color);
    else
        paintStatic(image, transform, fresh, m_font, m_settings.color);
    blit(painter, QRectF(whole - QPointF(1, 1), QSizeF(image.size())), image, image.rect(), ratio);
}

// An image keeps the paint engine it was drawn with until it goes (half a kilobyte and more,
// for each of a thousand images), so the kept image is a copy of the one drawn.
void TextBlock::render(Rendered& into, qreal scaleX, qreal scaleY, QPointF fraction,
                       qreal pixelRatio) const {
    QImage drawn(pixelsAt(scaleX, scaleY), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    paintGlyphs(drawn, scaleX, scaleY, fraction);
    into.image = drawn.copy();
    into.image.setDevicePixelRatio(pixelRatio);
    into.scaleX = scaleX;
    into.scaleY = scaleY;
    into.fraction = fraction;
}

// The same pixels as render() gives, from the line's tiles, in the top left corner of the
// scratch image: only they are cleared and copied. False, with them transparent again, where the
// tiles cannot give them.
bool TextBlock::renderFromTiles(TextRoom& room, QImage& image, qreal scaleX, qreal scaleY,
                                QPointF fraction, std::uint64_t frame) const {
    const QRect area(QPoint(), pixelsAt(scaleX, scaleY));
    fillPixels(image, area, 0);
    const QRawFont font = m_line.run.rawFont();
    if (!m_tiles || !m_tiles->fits(font, scaleX, scaleY, m_settings.color))
        m_tiles = room.tiles().tiles(font, scaleX, scaleY, m_settings.color);
    m_tilesFrame = frame;
    return m_tiles->draw(image, area, glyphTransform(scaleX, scaleY, fraction), m_line.run,
                         m_settings.color);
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

RouteFacts TextBlock::factsAt(qreal sx, qreal sy, QPointF fraction, std::uint64_t frame,
                              bool again) const {
    RouteFacts f;
    f.firstFrame = m_seenFrame == ~std::uint64_t(0);
    f.sameScale = sx == m_seenScaleX && sy == m_seenScaleY;
    // A text that moved by a fraction of a pixel (a pan) is in motion too.
    f.atRest = !again && f.sameScale && fraction == m_seenFraction &&
               (m_shrunk ? m_sharpen : frame == m_seenFrame + 1);
    f.imageAtScale = find(sx, sy, fraction) != nullptr;
    f.changed = m_changed;
    f.fitsScratch = TextRoom::fitsScratch(pixelsAt(sx, sy));
    f.oneLine = m_hasLine;
    f.largerImage = nearestLarger(sx, sy) != nullptr;
    f.shownShrunk = m_shrunk;
    f.tilesHeld = m_tiles != nullptr;
    return f;
}

// A changed line, repainted in place, written straight into the window's pixels from the tiles
// it was copied from last: the pixels draw() gives by the Tiles route and the painter's copy of
// them, with neither, and the same state after it. Only where every pixel of ink falls where
// the clips surely let it through, over pixels of one colour; false, with nothing drawn and
// nothing changed that draw() would not change alike, otherwise.
bool TextBlock::drawDirect(const DirectPixels& direct, const QRectF& box, const QString& text,
                           const TextSettings& s, const Control& owner) const {
    Window* window = owner.window();
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0 || !window)
        return false;
    TextRoom& room = window->textRoom();
    const QPointF at = direct.world.map(placedIn(box, text, s, &room));
    const qreal sx = snapped(direct.world.m11()), sy = snapped(direct.world.m22());
    QPointF whole, fraction;
    splitPlace(at, whole, fraction);
    const std::uint64_t frame = frameOf(window);
    const bool again = window->repaintingFrame();
    if (sx <= 0 || sy <= 0)
        return false;
    RouteFacts facts = factsAt(sx, sy, fraction, frame, again);
    facts.inPlace = !again && frame != m_seenFrame;
    if (chooseRoute(facts, room.routes()) != TextRoute::Direct)
        return false;
    const QRect pixels(QPoint(), pixelsAt(sx, sy));
    QImage* canvas = room.scratchFor(pixels.size());
    const QPoint corner = whole.toPoint() - QPoint(1, 1);
    QRect written;
    // The glyphs it wrote last stay where they stand again, unless tinted over.
    if (m_writtenBy.lock() != m_tiles || room.tinted())
        m_written.clear();
    if (!canvas ||
        !m_tiles->drawOver(*direct.image, corner, pixels, direct.clip, direct.under,
                           glyphTransform(sx, sy, fraction), m_line.run, m_settings.color, *canvas,
                           pixels, written, direct.back, &m_written)) {
        m_written.clear();
        return false;
    }
    m_writtenBy = m_tiles;
    m_seenFrame = frame;
    m_changed = false;
    m_tilesFrame = frame;
    ++m_draws;
    holdFor(window);
    // Only the glyphs' pixels were written: the next repaint in place puts back only those.
    m_drawn = written;
    m_lastRoute = TextRoute::Direct;
    room.count(TextRoute::Direct);
    if (room.tinted()) {
        const QColor tint = routeTint(TextRoute::Direct);
        const QRgb over = qPremultiply(tint.rgba());
        for (int y = written.top(); y <= written.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(direct.image->scanLine(y));
            for (int x = written.left(); x <= written.right(); ++x)
                line[x] = sourceOver(over, line[x]);
        }
    }
    return true;
}

TextBlock::Rendered* TextBlock::find(qreal scaleX, qreal scaleY, QPointF fraction) const {
    for (Rendered& r : m_images)
        if (r.at(scaleX, scaleY, fraction))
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

QPointF TextBlock::placedIn(const QRectF& box, const QString& text, const TextSettings& s,
                            TextRoom* room) const {
    const float wrapWidth = s.wordWrap ? float(box.width()) : -1.0f;
    if (!sameLayout(text, s, wrapWidth))
        layOut(text, s, wrapWidth, room);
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

void TextBlock::draw(QPainter& painter, const QRectF& box, const QString& text,
                     const TextSettings& s, const Control& owner) const {
    // Drawn another way, what lies where it wrote its glyphs is no longer known to be them.
    m_written.clear();
    if (text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    Window* window = owner.window();
    TextRoom* room = window ? &window->textRoom() : nullptr;
    const QPointF place = placedIn(box, text, s, room);
    const QTransform device = painter.deviceTransform();
    const qreal sx = snapped(device.m11()), sy = snapped(device.m22());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPointF at = device.map(place);
    // Whole device pixels for the image's corner, the rest of the text's place drawn into it.
    QPointF whole, fraction;
    splitPlace(at, whole, fraction);
    const QPoint corner = whole.toPoint() - QPoint(1, 1);
    const std::uint64_t frame = frameOf(window);

    // Frames count, not draws: a text out of view for a while may come back at the scale it
    // left at, in the middle of another zoom. One last shown shrunk is at rest where it was
    // once it has not been drawn for a moment, and until then shown shrunk: a frame that
    // repaints only part of it would leave the rest of it shrunk beside its sharp part.
    const bool again = window && window->repaintingFrame();
    RouteFacts facts;
    facts.scaleOnly = room && device.type() <= QTransform::TxScale && sx > 0 && sy > 0;
    if (facts.scaleOnly)
        facts = factsAt(sx, sy, fraction, frame, again);
    const RouteSetting& allowed = room ? room->routes() : RouteSetting::painterOnly();
    TextRoute route = chooseRoute(facts, allowed);
    if (route != TextRoute::Painter) {
        if (!again && frame != m_seenFrame) {
            m_seenScaleX = sx;
            m_seenScaleY = sy;
            m_seenFraction = fraction;
            m_seenFrame = frame;
        }
        m_changed = false;
    }
    auto blitTo = [&](const QRectF& target, const QImage& image, const QRect& source) {
        blit(painter, target, image, source, ratio);
        m_drawn = target.toAlignedRect();
    };
    // Copied to whole device pixels where its scale is the frame's, so the copy is exact;
    // stretched where it falls otherwise.
    auto show = [&](Rendered& r) {
        r.used = ++m_draws;
        r.frame = frame;
        holdFor(window);
        m_shrunk = m_sharpen = false;
        if (r.scaleX == sx && r.scaleY == sy && r.fraction == fraction) {
            blitTo(QRectF(corner, QSizeF(r.image.size())), r.image, r.image.rect());
            return;
        }
        const qreal kx = sx / r.scaleX, ky = sy / r.scaleY;
        blitTo(QRectF(at.x() - kx * (1 + r.fraction.x()), at.y() - ky * (1 + r.fraction.y()),
                      r.image.width() * kx, r.image.height() * ky),
               r.image, r.image.rect());
    };
    // Shrunk for a frame in motion: should the text come to rest here (a zoom's last frame at a
    // scale whose image was released), it is drawn sharp once the zoom has ended. The present
    // frame painted again moves nothing from motion to rest, nor back.
    auto showShrunk = [&](Rendered& r) {
        const bool shrunk = m_shrunk, sharpen = m_sharpen;
        show(r);
        m_shrunk = again ? shrunk : true;
        m_sharpen = again && sharpen;
        if (window && !again)
            sharpenLater(owner);
    };
    // Frames in motion take the image held for motion once the two others hold a scale each.
    const bool restFree = m_images[0].image.isNull() || m_images[1].image.isNull();
    switch (route) {
    case TextRoute::Painter:
        if (m_staticPending)
            prepareStatic();
        paintByPainter(painter, place, ratio);
        m_drawn = QRect();
        break;
    case TextRoute::Tiles:
    case TextRoute::Direct: { // Direct only where drawDirect() asks, so not here
        const QSize pixels = pixelsAt(sx, sy);
        QImage& image = *room->scratchFor(pixels);
        if (renderFromTiles(*room, image, sx, sy, fraction, frame)) {
            // Drawn once, not held: a text at rest is held from its second frame on.
            route = TextRoute::Tiles;
            image.setDevicePixelRatio(ratio);
            ++m_draws;
            holdFor(window);
            blitTo(QRectF(corner, QSizeF(pixels)), image, QRect(QPoint(), pixels));
            break;
        }
        // Where the tiles cannot give it, it is drawn into an image of its own and held.
        route = TextRoute::Image;
        [[fallthrough]];
    }
    case TextRoute::Image:
        if (Rendered* r = find(sx, sy, fraction)) {
            show(*r);
        } else {
            Rendered& slot = facts.atRest || restFree ? restSlot() : m_images[2];
            render(slot, sx, sy, fraction, ratio);
            show(slot);
        }
        break;
    case TextRoute::Shrunk: {
        if (Rendered* r = nearestLarger(sx, sy)) {
            showShrunk(*r);
            break;
        }
        Rendered& slot = restFree ? restSlot() : m_images[2];
        const qreal pixelSize = qreal(m_font.pixelSize());
        if (pixelSize * sy > kLargestCachedGlyph) {
            const qreal imageY = kLargestCachedGlyph / pixelSize, imageX = imageY * sx / sy;
            Rendered* r = find(imageX, imageY, QPointF());
            if (!r) {
                render(slot, imageX, imageY, QPointF(), ratio);
                r = &slot;
            }
            showShrunk(*r);
            break;
        }
        // A scale that is a power of two already is drawn exact.
        const qreal k = motionScale(sy / ratio) * ratio / sy;
        const QPointF at = k == 1 ? fraction : QPointF();
        if (Rendered* r = find(sx * k, sy * k, at); r && k != 1) {
            showShrunk(*r);
            break;
        }
        render(slot, sx * k, sy * k, at, ratio);
        if (k == 1) {
            route = TextRoute::Image;
            show(slot);
        } else {
            showShrunk(slot);
        }
        break;
    }
    }
    m_lastRoute = route;
    if (room) {
        room->count(route);
        if (room->tinted())
            painter.fillRect(QRectF(place, laidOutSize()), routeTint(route));
    }
}

} // namespace ui
