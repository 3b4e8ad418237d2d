// Glyph tiles: each glyph drawn alone by the painter, taken from its pixels, and copied.
#include "glyphtiles.h"

#include "platform/ui/blend.h"

#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace ui {

namespace {

// Glyph keys hold 16-bit glyph indices, as fonts have, and two fractions of 1/64 pixel.
constexpr std::uint32_t kMostGlyph = 0xFFFF;
// Pen positions are the painter's 26.6 fixed point; past this they would not fit.
constexpr qreal kFarthestPen = 1 << 24;
// Transparent pixels around a glyph's outline where it is drawn alone: antialiasing and
// hinting reach a pixel past it, and ink on the edge shows that more may be cut off.
constexpr int kInkMargin = 2;
// How far past the outline and its margin a glyph drawn alone is looked for ink that strayed.
constexpr int kStrayReach = 2 * kInkMargin;
// What one font, scale and colour holds at most. Twelve glyphs of a clock at every fraction of
// a pixel are some 770 positions, of a few shapes each; a thousand-glyph line of ever new
// words stops at these and is drawn by the painter.
constexpr std::size_t kMostEntries = 1024;
// The painter draws a glyph's image for a quarter of a pixel or so, whichever fraction its pen
// falls on within it: a glyph drawn alike at two fractions this close is drawn so at those
// between them too, which need not be drawn alone to be known.
constexpr std::uint32_t kMostGapBetween = 8;
constexpr std::size_t kMostShapes = 256;
// For glyphs up to the painter's cache size (below); a larger glyph's shapes grow with the
// square of its size, and so does what its tiles may hold: a clock's digits at each place they
// stand at, the same count of shapes at any size.
constexpr std::size_t kMostIndexBytes = 96 * 1024;
// The painter keeps a glyph's images in its glyph cache, drawn at a few fractions of a pixel,
// only while its size in device pixels stays below this (Qt's QT_MAX_CACHED_GLYPH_SIZE, which
// the program leaves alone); a larger glyph it fills from its outline at the pen's own
// fraction, so that two fractions hardly ever share a shape.
constexpr qreal kLargestCachedGlyph = 64;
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

const QRgb* pixelRow(const QImage& image, int y) {
    return reinterpret_cast<const QRgb*>(image.constBits() + y * image.bytesPerLine());
}

// The bounds of the non-transparent pixels of `area`, all of which must lie in `within`: false
// when some lie outside, where they strayed from the glyph's outline or were cut off at the edge.
// A glyph drawn alone inks its outline and a pixel or so around it, so the pixels that show
// whether it strayed are those just past `within`: `area` need be no larger than that ring.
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

// Whether all pixels of `area` of an RGB32 or ARGB32 image are `colour`: compared a row at a
// time with a row of that colour, kept for the next call.
bool allPixelsAre(const QImage& image, const QRect& area, QRgb colour) {
    static std::vector<QRgb> row;
    if (row.size() < std::size_t(area.width()) || (!row.empty() && row.front() != colour))
        row.assign(std::max(row.size(), std::size_t(area.width())), colour);
    const auto bytes = std::size_t(area.width()) * sizeof(QRgb);
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (std::memcmp(pixelRow(image, y) + area.left(), row.data(), bytes) != 0)
            return false;
    return true;
}

// Calls `row(y, from, to, indices)` for each row of a shape's `rows` (as Shape holds them)
// placed with its top left corner at pixel (left, top), for the pixels of the row within `box`,
// from `from` up to `to`, whose palette indices `indices` holds from `from` on; stops at the
// first row for which it returns false, and returns false then.
template <class Row>
bool forRowsIn(const std::uint8_t* rows, int left, int top, int height, const QRect& box,
               Row&& row) {
    for (int y = top; y < top + height; ++y) {
        const int first = left + rows[0], count = rows[1];
        const std::uint8_t* indices = rows + 2;
        rows = indices + count;
        if (y < box.top() || y > box.bottom())
            continue;
        const int from = std::max(first, box.left());
        const int to = std::min(first + count, box.right() + 1);
        if (!row(y, from, to, indices + (from - first)))
            return false;
    }
    return true;
}

// A glyph's size in device pixels at a scale.
qreal glyphPixels(const QRawFont& font, qreal scaleX, qreal scaleY) {
    return font.pixelSize() * std::sqrt(scaleX * scaleY);
}

std::size_t indexBytesFor(qreal glyphPixels) {
    const qreal past = std::max<qreal>(1, glyphPixels / kLargestCachedGlyph);
    return std::size_t(qreal(kMostIndexBytes) * past * past);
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

// The sets handed out last, most recent first, are held while no text draws them within this
// many bytes in all, those of a set past the painter's cache counted as scaledBytes() counts
// them: texts that change every second would let their tiles go while their view is out of
// sight, and draw every glyph alone again each time it came back. Two full sets (the clocks of
// two colours, their vectors' spare room included) and some smaller ones.
constexpr qsizetype kRecentTileBytes = 320 * 1024;

std::shared_ptr<GlyphTiles> GlyphTileCache::tiles(const QRawFont& font, qreal scaleX, qreal scaleY,
                                                  const QColor& color) {
    std::erase_if(m_inUse, [](const std::weak_ptr<GlyphTiles>& t) { return t.expired(); });
    for (const std::weak_ptr<GlyphTiles>& t : m_inUse) {
        std::shared_ptr<GlyphTiles> tiles = t.lock();
        if (tiles->fits(font, scaleX, scaleY, color)) {
            hold(tiles);
            return tiles;
        }
    }
    auto tiles = std::make_shared<GlyphTiles>(font, scaleX, scaleY, color);
    m_inUse.push_back(tiles);
    hold(tiles);
    return tiles;
}

// Puts `tiles` first among the recent, then holds as many as fit the budget (the first always).
void GlyphTileCache::hold(const std::shared_ptr<GlyphTiles>& tiles) {
    std::erase(m_recent, tiles);
    m_recent.insert(m_recent.begin(), tiles);
    qsizetype bytes = 0;
    const auto over = std::find_if(m_recent.begin(), m_recent.end(), [&](const auto& t) {
        bytes += t->scaledBytes();
        return t != m_recent.front() && bytes > kRecentTileBytes;
    });
    m_recent.erase(over, m_recent.end());
}

qsizetype GlyphTileCache::bytesInUse() const {
    qsizetype bytes = 0;
    for (const std::weak_ptr<GlyphTiles>& t : m_inUse)
        if (const std::shared_ptr<GlyphTiles> tiles = t.lock())
            bytes += tiles->bytes();
    return bytes;
}

GlyphTiles::GlyphTiles(const QRawFont& font, qreal scaleX, qreal scaleY, const QColor& color)
    : m_font(font), m_scaleX(scaleX), m_scaleY(scaleY), m_color(color.rgba()),
      m_filledFromOutlines(glyphPixels(font, scaleX, scaleY) >= kLargestCachedGlyph),
      m_mostIndexBytes(indexBytesFor(glyphPixels(font, scaleX, scaleY))) {}

// Positive scales only: the painter's glyph images are made for its transform, and a mirrored
// one is no longer a copy moved by whole pixels.
bool GlyphTiles::fits(const QRawFont& font, qreal scaleX, qreal scaleY, const QColor& color) const {
    return m_font.isValid() && font == m_font && scaleX == m_scaleX && scaleY == m_scaleY &&
           scaleX > 0 && scaleY > 0 && color.rgba64().isOpaque() && color.rgba() == m_color;
}

bool GlyphTiles::place(QImage& canvas, const QRect& canvasArea, bool clearCanvas,
                       const QTransform& transform, const QGlyphRun& run, const QColor& color,
                       Placed& placed) {
    const QGlyphRun::GlyphRunFlags decorated =
        QGlyphRun::GlyphRunFlags(QGlyphRun::Overline) | QGlyphRun::Underline | QGlyphRun::StrikeOut;
    if (canvas.format() != QImage::Format_ARGB32_Premultiplied || canvasArea.isEmpty() ||
        !canvas.rect().contains(canvasArea) || transform.type() > QTransform::TxScale ||
        !fits(run.rawFont(), transform.m11(), transform.m22(), color) || (run.flags() & decorated))
        return false;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const qsizetype n = std::min(glyphs.size(), positions.size());
    placed.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        QPoint pen;
        if (glyphs[i] > kMostGlyph || !penAt(transform, positions[i], pen))
            return false;
        int shape = knownShape(keyOf(glyphs[i], pen));
        if (shape < 0) {
            if (std::exchange(clearCanvas, false))
                fillPixels(canvas, canvasArea, 0);
            shape = learnRow(canvas, canvasArea, transform, glyphs[i], positions[i], pen);
        }
        if (shape < 0)
            return false;
        const Shape& s = m_shapes[std::size_t(shape)];
        placed[i] = {std::uint32_t(shape), (pen.x() >> 6) + s.left, (pen.y() >> 6) + s.top};
    }
    return true;
}

bool GlyphTiles::draw(QImage& image, const QRect& area, const QTransform& transform,
                      const QGlyphRun& run, const QColor& color) {
    Placed placed;
    if (!place(image, area, false, transform, run, color, placed))
        return false;
    // A pixel that two glyphs' ink reaches is blended by the painter from both: where a glyph's
    // box meets one copied before, its pixels are copied only onto transparent ones. Elsewhere
    // they all are, transparent ones too, onto transparent pixels.
    QVarLengthArray<QRect, 32> boxes(placed.size());
    uchar* bits = image.bits();
    const QRgb* palette = m_palette.data();
    const qsizetype stride = image.bytesPerLine();
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const Shape& s = m_shapes[placed[i].shape];
        const int left = placed[i].left, top = placed[i].top;
        boxes[i] = QRect(left, top, s.width, s.height) & area;
        const QRect& box = boxes[i];
        if (box.isEmpty())
            continue;
        const bool meets = std::any_of(boxes.begin(), boxes.begin() + i,
                                       [&](const QRect& b) { return b.intersects(box); });
        const bool copied = forRowsIn(m_indices.data() + s.offset, left, top, s.height, box,
                                      [&](int y, int from, int to, const std::uint8_t* indices) {
                                          QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride);
                                          if (!meets) {
                                              for (int x = from; x < to; ++x)
                                                  line[x] = palette[indices[x - from]];
                                              return true;
                                          }
                                          for (int x = from; x < to; ++x) {
                                              const std::uint8_t index = indices[x - from];
                                              if (!index)
                                                  continue;
                                              if (line[x])
                                                  return false;
                                              line[x] = palette[index];
                                          }
                                          return true;
                                      });
        if (!copied) {
            fillPixels(image, area, 0);
            return false;
        }
    }
    return true;
}

bool GlyphTiles::drawOver(QImage& image, QPoint offset, const QRect& area, const QRect& within,
                          std::optional<QRgb> under, const QTransform& transform,
                          const QGlyphRun& run, const QColor& color, QImage& canvas,
                          const QRect& canvasArea, QRect& written, const QRect& back,
                          std::vector<WrittenGlyph>* last) {
    const QImage::Format format = image.format();
    Placed placed;
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
        area.isEmpty() || (!back.isEmpty() && !under) ||
        !place(canvas, canvasArea, true, transform, run, color, placed))
        return false;
    const QRect writable = within.translated(-offset) & image.rect().translated(-offset);
    QVarLengthArray<QRect, 32> boxes(placed.size());
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const Shape& s = m_shapes[placed[i].shape];
        boxes[i] = QRect(placed[i].left, placed[i].top, s.width, s.height) & area;
        if (boxes[i].isEmpty())
            continue;
        if (!writable.contains(boxes[i]) ||
            std::any_of(boxes.begin(), boxes.begin() + i,
                        [&](const QRect& b) { return b.intersects(boxes[i]); }))
            return false;
    }
    // Where the window put back its pixels itself, every glyph is written anew.
    const bool lastKnown = last && !last->empty() && !back.isEmpty();
    if (lastKnown && std::any_of(last->begin(), last->end(), [&](const WrittenGlyph& g) {
            return !writable.translated(offset).contains(g.box);
        }))
        return false;
    // The colour under the first glyph, which the others' pixels must all be too.
    const auto first =
        std::find_if(boxes.begin(), boxes.end(), [](const QRect& b) { return !b.isEmpty(); });
    if (first == boxes.end() && !under) {
        written = QRect();
        if (last)
            last->clear();
        return true;
    }
    const QRgb background =
        under ? *under
              : pixelRow(std::as_const(image), first->y() + offset.y())[first->x() + offset.x()];
    if (!under && !std::all_of(boxes.begin(), boxes.end(), [&](const QRect& b) {
            return b.isEmpty() || allPixelsAre(image, b.translated(offset), background);
        }))
        return false;
    std::vector<WrittenGlyph> now;
    for (qsizetype i = 0; i < placed.size(); ++i)
        if (!boxes[i].isEmpty())
            now.push_back({placed[i].shape, boxes[i].translated(offset)});
    const auto in = [](const std::vector<WrittenGlyph>& glyphs, const WrittenGlyph& g) {
        return std::find(glyphs.begin(), glyphs.end(), g) != glyphs.end();
    };
    // The glyphs of the line before that do not stand again are put back; the ink boxes of one
    // line never meet, so none of them reaches a glyph that stays.
    if (lastKnown) {
        for (const WrittenGlyph& g : *last)
            if (!in(now, g))
                fillPixels(image, g.box, background);
    } else if (!back.isEmpty()) {
        fillPixels(image, back, background);
    }
    const QRgb* over = paletteOver(background);
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    written = QRect();
    std::size_t k = 0;
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const Shape& s = m_shapes[placed[i].shape];
        const QRect& box = boxes[i];
        if (box.isEmpty())
            continue;
        const WrittenGlyph& glyph = now[k++];
        written |= glyph.box;
        if (lastKnown && in(*last, glyph))
            continue;
        forRowsIn(m_indices.data() + s.offset, placed[i].left, placed[i].top, s.height, box,
                  [&](int y, int from, int to, const std::uint8_t* indices) {
                      QRgb* line =
                          reinterpret_cast<QRgb*>(bits + (y + offset.y()) * stride) + offset.x();
                      for (int x = from; x < to; ++x)
                          line[x] = over[indices[x - from]];
                      return true;
                  });
    }
    if (last)
        *last = std::move(now);
    return true;
}

const QRgb* GlyphTiles::paletteOver(QRgb background) {
    if (m_over.size() != m_palette.size() || m_overBackground != background) {
        m_over.resize(m_palette.size());
        for (std::size_t i = 0; i < m_palette.size(); ++i)
            m_over[i] = sourceOver(m_palette[i], background);
        m_overBackground = background;
    }
    return m_over.data();
}

int GlyphTiles::knownShape(std::uint32_t key) {
    const auto byKey = [](const Entry& e, std::uint32_t k) { return e.key < k; };
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key, byKey);
    if (at != m_entries.end() && at->key == key)
        return int(at->shape);
    // The nearest fractions either side, of the same glyph and vertical fraction.
    const std::uint32_t glyph = key >> 12, y = key & 63;
    const auto sameRow = [&](const Entry& e) { return e.key >> 12 == glyph && (e.key & 63) == y; };
    auto below = std::make_reverse_iterator(at);
    while (below != m_entries.rend() && below->key >> 12 == glyph && !sameRow(*below))
        ++below;
    auto above = at;
    while (above != m_entries.end() && above->key >> 12 == glyph && !sameRow(*above))
        ++above;
    if (below == m_entries.rend() || !sameRow(*below) || above == m_entries.end() ||
        !sameRow(*above) || above->shape != below->shape ||
        (above->key >> 6 & 63) - (below->key >> 6 & 63) > kMostGapBetween)
        return -1;
    const std::uint32_t shape = above->shape;
    if (m_entries.size() < kMostEntries)
        m_entries.insert(at, Entry{key, shape});
    return int(shape);
}

int GlyphTiles::learnRow(QImage& image, const QRect& area, const QTransform& transform,
                         std::uint32_t glyph, QPointF position, QPoint pen) {
    const int shape = shapeFor(image, area, transform, glyph, position, pen);
    // A glyph filled from its outline would be learnt at every fraction of its row, a shape
    // apiece: a clock at 3840 x 2160 filled what the tiles may hold with its first two glyphs.
    // Only the fractions met are learnt.
    if (shape < 0 || m_filledFromOutlines)
        return shape;
    // The pen moved within its pixel to fraction `x`, the transform with it by as much.
    const int whole = pen.x() & ~63, fraction = pen.x() & 63;
    auto shapeAt = [&](int x) {
        const std::uint32_t key = keyOf(glyph, QPoint(whole + x, pen.y()));
        const int known = knownShape(key);
        if (known >= 0)
            return known;
        const QTransform moved(transform.m11(), 0, 0, transform.m22(),
                               transform.dx() + (x - fraction) / 64.0, transform.dy());
        return shapeFor(image, area, moved, glyph, position, QPoint(whole + x, pen.y()));
    };
    // Between two fractions drawn apart or far apart, the one halfway is drawn too, until every
    // fraction lies between two drawn alike close enough to be known from them.
    auto fill = [&](auto& self, int from, int to, int fromShape, int toShape) -> void {
        if (to - from <= 1 || fromShape < 0 || toShape < 0 ||
            (fromShape == toShape && std::uint32_t(to - from) <= kMostGapBetween))
            return;
        const int half = (from + to) / 2;
        const int halfShape = shapeAt(half);
        self(self, from, half, fromShape, halfShape);
        self(self, half, to, halfShape, toShape);
    };
    int from = 0, fromShape = shapeAt(0);
    for (int to = int(kMostGapBetween); from < 63; to = std::min(63, to + int(kMostGapBetween))) {
        const int toShape = shapeAt(to);
        fill(fill, from, to, fromShape, toShape);
        from = to;
        fromShape = toShape;
    }
    return shape;
}

int GlyphTiles::shapeFor(QImage& image, const QRect& area, const QTransform& transform,
                         std::uint32_t glyph, QPointF position, QPoint pen) {
    const std::uint32_t key = keyOf(glyph, pen);
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                     [](const Entry& e, std::uint32_t k) { return e.key < k; });
    if (at != m_entries.end() && at->key == key)
        return int(at->shape);
    if (m_full || m_entries.size() >= kMostEntries)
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
    ++m_drawnAlone;
    QRect ink;
    const QRect looked = within.adjusted(-kStrayReach, -kStrayReach, kStrayReach, kStrayReach);
    const bool inside = inkWithin(image, looked & area, within, ink);
    const int shape = inside ? take(image, ink, QPoint(penX, penY), glyph) : -1;
    fillPixels(image, inside ? ink : area, 0);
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
    m_full = m_shapes.size() >= kMostShapes || m_indices.size() + made.size > m_mostIndexBytes;
    if (m_full)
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

qsizetype GlyphTiles::scaledBytes() const {
    return qsizetype(std::size_t(bytes()) * kMostIndexBytes / m_mostIndexBytes);
}

qsizetype GlyphTiles::bytes() const {
    return qsizetype(sizeof(*this) + m_entries.capacity() * sizeof(Entry) +
                     m_shapes.capacity() * sizeof(Shape) + m_indices.capacity() +
                     m_palette.capacity() * sizeof(QRgb));
}

} // namespace ui
