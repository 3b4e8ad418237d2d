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
// Drawing a glyph alone costs about half of the painter's line of eight: past this many new
// glyphs in a line, the line is drawn by the painter.
constexpr qsizetype kMostDrawnAlone = 3;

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

} // namespace

std::shared_ptr<GlyphTiles> GlyphTiles::of(const QRawFont& font, qreal scaleX, qreal scaleY,
                                           const QColor& color) {
    std::vector<std::weak_ptr<GlyphTiles>>& inUse = tilesInUse();
    std::erase_if(inUse, [](const std::weak_ptr<GlyphTiles>& t) { return t.expired(); });
    for (const std::weak_ptr<GlyphTiles>& t : inUse) {
        std::shared_ptr<GlyphTiles> tiles = t.lock();
        if (tiles->fits(font, scaleX, scaleY, color))
            return tiles;
    }
    auto tiles = std::make_shared<GlyphTiles>(font, scaleX, scaleY, color);
    inUse.push_back(tiles);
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
    QVarLengthArray<int, 32> shapes(n);
    bool missing = false; // some glyph at its fraction not met yet
    for (qsizetype i = 0; i < n; ++i) {
        if (glyphs[i] > kMostGlyph || !penAt(transform, positions[i], pens[i]))
            return false;
        shapes[i] = find(keyOf(glyphs[i], pens[i]));
        missing |= shapes[i] < 0;
    }
    // A few new glyphs are drawn alone and the line copied; with more, the line drawn by the
    // painter costs less, and those standing apart in it are learnt from it.
    if (std::count(shapes.begin(), shapes.end(), -1) > kMostDrawnAlone)
        return learn(image, area, transform, run, pens, shapes);
    for (qsizetype i = 0; missing && i < n; ++i) {
        if (shapes[i] >= 0)
            continue;
        const std::uint32_t key = keyOf(glyphs[i], pens[i]);
        shapes[i] = find(key);
        if (shapes[i] < 0) {
            if (m_entries.size() >= kMostEntries)
                return false;
            shapes[i] = drawAlone(image, area, transform, glyphs[i], positions[i], pens[i]);
            if (shapes[i] < 0)
                return false;
            remember(key, shapes[i]);
        }
    }
    // A pixel that two glyphs' ink reaches is blended by the painter from both: where a glyph's
    // box meets one copied before, its pixels are copied only onto transparent ones. Elsewhere
    // they all are, transparent ones too, onto transparent pixels.
    QVarLengthArray<QRect, 32> boxes(n);
    uchar* bits = image.bits();
    const QRgb* palette = m_palette.data();
    const qsizetype stride = image.bytesPerLine();
    for (qsizetype i = 0; i < n; ++i) {
        const Shape& s = m_shapes[std::size_t(shapes[i])];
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

int GlyphTiles::find(std::uint32_t key) const {
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& e, std::uint32_t k) { return e.key < k; });
    return at != m_entries.end() && at->key == key ? int(at->shape) : -1;
}

void GlyphTiles::remember(std::uint32_t key, int shape) {
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& e, std::uint32_t k) { return e.key < k; });
    m_entries.insert(at, Entry{key, std::uint32_t(shape)});
}

QRect GlyphTiles::inkBox(std::uint32_t glyph, QPoint pen) const {
    const QRectF outline = m_font.boundingRect(glyph);
    return QRect(QPoint(pen.x() + int(std::floor(outline.left() * m_scaleX)) - kInkMargin,
                        pen.y() + int(std::floor(outline.top() * m_scaleY)) - kInkMargin),
                 QPoint(pen.x() + int(std::ceil(outline.right() * m_scaleX)) + kInkMargin,
                        pen.y() + int(std::ceil(outline.bottom() * m_scaleY)) + kInkMargin));
}

// A pixel that only one glyph's ink reaches is, in the painter's line, that glyph's pixel drawn
// alone: a glyph whose ink box meets no other's is taken from the line itself. One whose box
// meets another's is left for a line with fewer new glyphs, which draws it alone.
bool GlyphTiles::learn(QImage& image, const QRect& area, const QTransform& transform,
                       const QGlyphRun& run, const QVarLengthArray<QPoint, 32>& pens,
                       const QVarLengthArray<int, 32>& shapes) {
    const QList<quint32> glyphs = run.glyphIndexes();
    const qsizetype n = shapes.size();
    QVarLengthArray<QRect, 32> boxes(n);
    for (qsizetype i = 0; i < n; ++i)
        boxes[i] = inkBox(glyphs[i], QPoint(pens[i].x() >> 6, pens[i].y() >> 6));
    auto apart = [&](qsizetype i) {
        for (qsizetype j = 0; j < n; ++j)
            if (j != i && boxes[j].intersects(boxes[i]))
                return false;
        return area.contains(boxes[i]);
    };
    paintGlyphRun(image, transform, run, QColor::fromRgba(m_color));
    for (qsizetype i = 0; i < n && m_entries.size() < kMostEntries; ++i) {
        const std::uint32_t key = keyOf(glyphs[i], pens[i]);
        QRect ink;
        if (shapes[i] >= 0 || !apart(i) || find(key) >= 0 ||
            !inkWithin(image, boxes[i], boxes[i].adjusted(1, 1, -1, -1), ink))
            continue;
        const int shape = take(image, ink, QPoint(pens[i].x() >> 6, pens[i].y() >> 6), glyphs[i]);
        if (shape >= 0)
            remember(key, shape);
    }
    return true;
}

int GlyphTiles::drawAlone(QImage& image, const QRect& area, const QTransform& transform,
                          std::uint32_t glyph, QPointF position, QPoint pen) {
    // The pen moved by whole pixels to where the glyph's ink box falls inside `area`; the move
    // must leave the pen's fraction as it was, and the pen on the positive side, where the
    // painter's fixed point truncates as for the line.
    const QRect box = inkBox(glyph, QPoint());
    const int penX = std::max(0, area.left() - box.left());
    const int penY = std::max(0, area.top() - box.top());
    const QRect placed = box.translated(penX, penY);
    if (!area.contains(placed))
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
    const bool inside = inkWithin(image, area, placed.adjusted(1, 1, -1, -1), ink);
    const int shape = inside ? take(image, ink, QPoint(penX, penY), glyph) : -1;
    clearPixels(image, inside ? ink : area);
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
