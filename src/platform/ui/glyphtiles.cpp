// Glyph tiles: each glyph drawn alone by the painter, taken from its pixels, and copied.
#include "glyphtiles.h"

#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

namespace {

// Glyph keys hold 16-bit glyph indices, as fonts have, and two fractions of 1/64 pixel.
constexpr std::uint32_t kMostGlyph = 0xFFFF;
// Pen positions are the painter's 26.6 fixed point; past this they would not fit.
constexpr qreal kFarthestPen = 1 << 24;
// Transparent pixels around a glyph's outline where it is drawn alone: antialiasing and
// hinting reach a pixel past it, and ink on the edge shows that more may be cut off.
constexpr int kInkMargin = 2;
// What one font, scale and colour holds at most. Twelve glyphs of a clock at every fraction of
// a pixel are some 770 positions, of a few shapes each; a thousand-glyph line of ever new
// words stops at these and is drawn by the painter.
constexpr std::size_t kMostEntries = 1024;
constexpr std::size_t kMostShapes = 256;
constexpr std::size_t kMostIndexBytes = 96 * 1024;
// An opaque colour blended onto transparent pixels by 255 coverages gives at most as many
// pixels.
constexpr std::size_t kMostColours = 256;
// A row of a shape starts past a byte's count of transparent pixels and holds as many.
constexpr int kWidestShape = 255;

std::uint32_t keyOf(std::uint32_t glyph, QPoint pen) {
    return glyph << 12 | std::uint32_t(pen.x() & 63) << 6 | std::uint32_t(pen.y() & 63);
}

// Where the painter puts the pen of a glyph at `position` of a run drawn at `transform`, in its
// fixed point (1/64 device pixel, truncated); false where that is not a whole positive number.
bool penAt(const QTransform& transform, QPointF position, QPoint& pen) {
    const QPointF at = transform.map(QPointF() + position);
    if (!(at.x() >= 0 && at.y() >= 0 && at.x() < kFarthestPen && at.y() < kFarthestPen))
        return false;
    pen = QPoint(int(at.x() * 64), int(at.y() * 64));
    return true;
}

QRgb* pixelRow(QImage& image, int y) {
    return reinterpret_cast<QRgb*>(image.bits() + y * image.bytesPerLine());
}

const QRgb* pixelRow(const QImage& image, int y) {
    return reinterpret_cast<const QRgb*>(image.constBits() + y * image.bytesPerLine());
}

// The bounds of the non-transparent pixels of `area`, all of which must lie in `within`: false
// when some lie outside, where they strayed from the glyph's outline or were cut off at the edge.
bool inkWithin(const QImage& image, const QRect& area, const QRect& within, QRect& ink) {
    int left = within.right() + 1, right = within.left() - 1, top = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* line = pixelRow(image, y);
        const bool inRows = y >= within.top() && y <= within.bottom();
        const int from = inRows ? within.left() : area.right() + 1;
        const int to = inRows ? within.right() : area.right();
        QRgb outside = 0;
        for (int x = area.left(); x < from; ++x)
            outside |= line[x];
        for (int x = to + 1; x <= area.right(); ++x)
            outside |= line[x];
        if (outside)
            return false;
        for (int x = from; x <= to; ++x) {
            if (line[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
    }
    ink = top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    return true;
}

} // namespace

void paintGlyphRun(QImage& image, const QTransform& transform, const QGlyphRun& run,
                   const QColor& color) {
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setWorldTransform(transform);
    p.setPen(color);
    p.drawGlyphRun(QPointF(0, 0), run);
}

void clearPixels(QImage& image, const QRect& area) {
    const auto bytes = std::size_t(area.width()) * sizeof(QRgb);
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memset(pixelRow(image, y) + area.left(), 0, bytes);
}

namespace {

// Tiles in use, for everyone drawing the same font, scale and colour; a few at a time.
std::vector<std::weak_ptr<GlyphTiles>>& tilesInUse() {
    static std::vector<std::weak_ptr<GlyphTiles>> tiles;
    return tiles;
}

// The sets handed out last, most recent first, kept while no text draws them within this many
// bytes in all: the overview's clocks stop ticking on screen for every module a tour shows and
// let their tiles go, and would draw every glyph alone again each time the overview came back.
constexpr qsizetype kKeptTileBytes = 192 * 1024;
std::vector<std::shared_ptr<GlyphTiles>>& tilesKept() {
    static std::vector<std::shared_ptr<GlyphTiles>> tiles;
    return tiles;
}

// Puts `tiles` first among the kept, then keeps as many as fit the budget (the first always).
void keep(const std::shared_ptr<GlyphTiles>& tiles) {
    std::vector<std::shared_ptr<GlyphTiles>>& kept = tilesKept();
    std::erase(kept, tiles);
    kept.insert(kept.begin(), tiles);
    qsizetype bytes = 0;
    const auto over = std::find_if(kept.begin(), kept.end(), [&](const auto& t) {
        bytes += t->bytes();
        return t != kept.front() && bytes > kKeptTileBytes;
    });
    kept.erase(over, kept.end());
}

} // namespace

std::shared_ptr<GlyphTiles> GlyphTiles::of(const QRawFont& font, qreal scaleX, qreal scaleY,
                                           const QColor& color) {
    std::vector<std::weak_ptr<GlyphTiles>>& inUse = tilesInUse();
    std::erase_if(inUse, [](const std::weak_ptr<GlyphTiles>& t) { return t.expired(); });
    for (const std::weak_ptr<GlyphTiles>& t : inUse) {
        std::shared_ptr<GlyphTiles> tiles = t.lock();
        if (tiles->fits(font, scaleX, scaleY, color)) {
            keep(tiles);
            return tiles;
        }
    }
    auto tiles = std::make_shared<GlyphTiles>(font, scaleX, scaleY, color);
    inUse.push_back(tiles);
    keep(tiles);
    return tiles;
}

qsizetype GlyphTiles::bytesInUse() {
    qsizetype bytes = 0;
    for (const std::weak_ptr<GlyphTiles>& t : tilesInUse())
        if (const std::shared_ptr<GlyphTiles> tiles = t.lock())
            bytes += tiles->bytes();
    return bytes;
}

GlyphTiles::GlyphTiles(const QRawFont& font, qreal scaleX, qreal scaleY, const QColor& color)
    : m_font(font), m_scaleX(scaleX), m_scaleY(scaleY), m_color(color.rgba()) {}

// Positive scales only: the painter's glyph images are made for its transform, and a mirrored
// one is no longer a copy moved by whole pixels.
bool GlyphTiles::fits(const QRawFont& font, qreal scaleX, qreal scaleY, const QColor& color) const {
    return m_font.isValid() && font == m_font && scaleX == m_scaleX && scaleY == m_scaleY &&
           scaleX > 0 && scaleY > 0 && color.rgba64().isOpaque() && color.rgba() == m_color;
}

bool GlyphTiles::draw(QImage& image, const QRect& area, const QTransform& transform,
                      const QGlyphRun& run, const QColor& color) {
    const QGlyphRun::GlyphRunFlags decorated =
        QGlyphRun::GlyphRunFlags(QGlyphRun::Overline) | QGlyphRun::Underline | QGlyphRun::StrikeOut;
    if (image.format() != QImage::Format_ARGB32_Premultiplied || area.isEmpty() ||
        !image.rect().contains(area) || transform.type() > QTransform::TxScale ||
        !fits(run.rawFont(), transform.m11(), transform.m22(), color) || (run.flags() & decorated))
        return false;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const qsizetype n = std::min(glyphs.size(), positions.size());
    QVarLengthArray<QPoint, 32> pens(n);
    QVarLengthArray<std::uint32_t, 32> shapes(n);
    for (qsizetype i = 0; i < n; ++i) {
        if (glyphs[i] > kMostGlyph || !penAt(transform, positions[i], pens[i]))
            return false;
        const int shape = shapeFor(image, area, transform, glyphs[i], positions[i], pens[i]);
        if (shape < 0)
            return false;
        shapes[i] = std::uint32_t(shape);
    }
    // A pixel that two glyphs' ink reaches is blended by the painter from both: where a glyph's
    // box meets one copied before, its pixels are copied only onto transparent ones. Elsewhere
    // they all are, transparent ones too, onto transparent pixels.
    QVarLengthArray<QRect, 32> boxes(n);
    uchar* bits = image.bits();
    const QRgb* palette = m_palette.data();
    const qsizetype stride = image.bytesPerLine();
    for (qsizetype i = 0; i < n; ++i) {
        const Shape& s = m_shapes[shapes[i]];
        boxes[i] =
            QRect((pens[i].x() >> 6) + s.left, (pens[i].y() >> 6) + s.top, s.width, s.height) &
            area;
        const QRect& box = boxes[i];
        if (box.isEmpty())
            continue;
        const bool meets = std::any_of(boxes.begin(), boxes.begin() + i,
                                       [&](const QRect& b) { return b.intersects(box); });
        const int left = (pens[i].x() >> 6) + s.left, top = (pens[i].y() >> 6) + s.top;
        const std::uint8_t* row = m_indices.data() + s.offset;
        for (int y = top; y < top + s.height; ++y) {
            const int first = left + row[0], count = row[1];
            const std::uint8_t* indices = row + 2;
            row = indices + count;
            if (y < box.top() || y > box.bottom())
                continue;
            const int from = std::max(first, box.left());
            const int to = std::min(first + count, box.right() + 1);
            QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride);
            if (!meets) {
                for (int x = from; x < to; ++x)
                    line[x] = palette[indices[x - first]];
                continue;
            }
            for (int x = from; x < to; ++x) {
                const std::uint8_t index = indices[x - first];
                if (!index)
                    continue;
                if (line[x]) {
                    clearPixels(image, area);
                    return false;
                }
                line[x] = palette[index];
            }
        }
    }
    return true;
}

int GlyphTiles::shapeFor(QImage& image, const QRect& area, const QTransform& transform,
                         std::uint32_t glyph, QPointF position, QPoint pen) {
    const std::uint32_t key = keyOf(glyph, pen);
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& e, std::uint32_t k) { return e.key < k; });
    if (at != m_entries.end() && at->key == key)
        return int(at->shape);
    if (m_entries.size() >= kMostEntries)
        return -1;
    // Drawn alone, the pen moved by whole pixels to where the glyph's outline falls inside
    // `area` with a margin; the move must leave the pen's fraction as it was, and the pen on
    // the positive side, where the painter's fixed point truncates as for the line.
    const QRectF outline = m_font.boundingRect(glyph);
    const int penX =
        std::max(0, area.left() + kInkMargin + int(std::ceil(-outline.left() * m_scaleX)));
    const int penY =
        std::max(0, area.top() + kInkMargin + int(std::ceil(-outline.top() * m_scaleY)));
    // Where its ink may fall: the outline with the margin, short of the edges of `area`.
    const QRect within(QPoint(area.left() + 1, area.top() + 1),
                       QPoint(penX + int(std::ceil(outline.right() * m_scaleX)) + kInkMargin,
                              penY + int(std::ceil(outline.bottom() * m_scaleY)) + kInkMargin));
    if (within.right() >= area.right() || within.bottom() >= area.bottom())
        return -1;
    const int moveX = (pen.x() >> 6) - penX, moveY = (pen.y() >> 6) - penY;
    const QTransform moved(transform.m11(), 0, 0, transform.m22(), transform.dx() - moveX,
                           transform.dy() - moveY);
    QPoint movedPen;
    if (!penAt(moved, position, movedPen) ||
        movedPen != QPoint(penX * 64 + (pen.x() & 63), penY * 64 + (pen.y() & 63)))
        return -1;
    QGlyphRun alone;
    alone.setRawFont(m_font);
    alone.setGlyphIndexes({glyph});
    alone.setPositions({position});
    paintGlyphRun(image, moved, alone, QColor::fromRgba(m_color));
    QRect ink;
    const bool inside = inkWithin(image, area, within, ink);
    const int shape = inside ? take(image, ink, QPoint(penX, penY), glyph) : -1;
    clearPixels(image, inside ? ink : area);
    if (shape >= 0)
        m_entries.insert(at, Entry{key, std::uint32_t(shape)});
    return shape;
}

int GlyphTiles::take(const QImage& image, const QRect& ink, QPoint pen, std::uint32_t glyph) {
    if (ink.width() > kWidestShape)
        return -1;
    Shape made;
    made.glyph = glyph;
    made.left = std::int16_t(ink.left() - pen.x());
    made.top = std::int16_t(ink.top() - pen.y());
    made.width = std::uint16_t(ink.width());
    made.height = std::uint16_t(ink.height());
    QVarLengthArray<std::uint8_t, 4096> rows;
    if (m_palette.empty())
        m_palette.push_back(0);
    std::uint8_t last = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        const QRgb* line = pixelRow(image, y) + ink.left();
        int first = 0, end = made.width;
        while (first < end && !line[first])
            ++first;
        while (end > first && !line[end - 1])
            --end;
        rows.append(std::uint8_t(first));
        rows.append(std::uint8_t(end - first));
        for (int x = first; x < end; ++x) {
            const QRgb pixel = line[x];
            // Fully covered pixels come in runs.
            if (pixel && pixel != m_palette[last]) {
                const int index = paletteIndex(pixel);
                if (index < 0)
                    return -1;
                last = std::uint8_t(index);
            }
            rows.append(pixel ? last : 0);
        }
    }
    made.size = std::uint32_t(rows.size());
    for (std::size_t i = 0; i < m_shapes.size(); ++i) {
        const Shape& s = m_shapes[i];
        if (s.glyph == glyph && s.left == made.left && s.top == made.top &&
            s.height == made.height && s.size == made.size &&
            std::equal(rows.begin(), rows.end(), m_indices.begin() + s.offset))
            return int(i);
    }
    if (m_shapes.size() >= kMostShapes || m_indices.size() + made.size > kMostIndexBytes)
        return -1;
    made.offset = std::uint32_t(m_indices.size());
    m_indices.insert(m_indices.end(), rows.begin(), rows.end());
    m_shapes.push_back(made);
    return int(m_shapes.size() - 1);
}

int GlyphTiles::paletteIndex(QRgb pixel) {
    // An opaque colour's pixels differ by coverage, which is their alpha: that finds them.
    std::uint8_t& byAlpha = m_byAlpha[qAlpha(pixel)];
    if (byAlpha && m_palette[byAlpha] == pixel)
        return byAlpha;
    auto found = std::find(m_palette.begin() + 1, m_palette.end(), pixel);
    if (found == m_palette.end()) {
        if (m_palette.size() >= kMostColours)
            return -1;
        m_palette.push_back(pixel);
        found = m_palette.end() - 1;
    }
    byAlpha = std::uint8_t(found - m_palette.begin());
    return byAlpha;
}

qsizetype GlyphTiles::bytes() const {
    return qsizetype(sizeof(*this) + m_entries.capacity() * sizeof(Entry) +
                     m_shapes.capacity() * sizeof(Shape) + m_indices.capacity() +
                     m_palette.capacity() * sizeof(QRgb));
}

} // namespace ui
