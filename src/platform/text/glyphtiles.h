// The glyphs of one-line texts, each drawn once alone by the painter and copied from then on: a
// text that changes every second (a clock) is made of a dozen glyphs met again and again.
#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QRect>
#include <QTransform>
#include <QVarLengthArray>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

// Draws `run` into `image` the way every glyph run of a text block is drawn: text antialiased,
// at `transform`, in `color`.
void paintGlyphRun(QImage& image, const QTransform& transform, const QGlyphRun& run,
                   const QColor& color);

// What the painter leaves of each glyph of a run drawn alone onto transparent pixels (its tile),
// by glyph and by where its pen falls within a device pixel, in 1/64 pixel as the painter
// places glyphs. Drawn onto transparent pixels, a glyph's pixels depend on nothing else: its
// image is the glyph cache's for that glyph and fraction, blended by coverage and colour. So a
// line whose glyphs' ink does not meet is the painter's line exactly when each tile is copied
// to the whole pixel of its pen; where ink meets, the painter blends one glyph over the other,
// and the line is left to the painter.
//
// Tiles are for one font, scale and opaque colour, shared by all text drawn with them. Fractions
// that give the same pixels share them, so a font's dozen digits hold a few images each, not one
// per fraction.
class GlyphTiles {
public:
    GlyphTiles(const QRawFont& font, qreal scaleX, qreal scaleY, const QColor& color);
    GlyphTiles(const GlyphTiles&) = delete;
    GlyphTiles& operator=(const GlyphTiles&) = delete;

    // Whether these are the tiles of `font` at that scale and colour.
    bool fits(const QRawFont& font, qreal scaleX, qreal scaleY, const QColor& color) const;
    // Draws `run` as paintGlyphRun does into `area` of `image`, an ARGB32 premultiplied image
    // whose pixels there are transparent: the pixels there come out the same. Missing tiles are
    // drawn in `area` to be taken from there; ink that reaches past it lands outside, as the
    // painter's own would. False, with `area` transparent again, when the tiles cannot give the
    // painter's pixels: the run, scale or colour is not theirs, the colour is not opaque, the
    // transform is more than a scale and a translation, the run is underlined or struck out,
    // the ink of two glyphs meets, a tile does not fit into `area`, or a missing one into what
    // the tiles may hold.
    bool draw(QImage& image, const QRect& area, const QTransform& transform, const QGlyphRun& run,
              const QColor& color);
    // Draws `run` as draw() would into `area`, but over the pixels of `image` (RGB32 or ARGB32
    // premultiplied) at `area` moved by `offset`: they come out as the painter's copy of draw()'s
    // pixels onto them would leave them. Missing tiles are drawn in `canvasArea` of `canvas`,
    // which is cleared first then. False, with nothing drawn into `image`, where draw() would be
    // false, the boxes of two glyphs' ink meet, any ink falls outside the pixels of `image` in
    // `within`, or the pixels under the ink are not all of one colour. `under`, where given, is
    // that colour, known to the caller for every pixel in `within`, and they are not read.
    // `written`: the bounds of the pixels of `image` written.
    //
    // `back`: pixels of `image` to put back to `under` first (known then). `last`, where given,
    // holds the glyphs the same text wrote there the time before, each still as written, or
    // nothing: a glyph of the same shape in the same box is left as it is, and only the other
    // glyphs of `last` are put back, not `back`; it holds the glyphs of `run` after the call.
    struct WrittenGlyph {
        std::uint32_t shape;
        QRect box; // in `image`
        bool operator==(const WrittenGlyph&) const = default;
    };
    bool drawOver(QImage& image, QPoint offset, const QRect& area, const QRect& within,
                  std::optional<QRgb> under, const QTransform& transform, const QGlyphRun& run,
                  const QColor& color, QImage& canvas, const QRect& canvasArea, QRect& written,
                  const QRect& back = {}, std::vector<WrittenGlyph>* last = nullptr);
    // Memory held, in bytes.
    qsizetype bytes() const;
    // Memory held, as the same shapes would hold it at the painter's cache size or below: past
    // it a glyph's shapes are larger, and the tiles may hold more bytes of them.
    qsizetype scaledBytes() const;
    // Glyphs drawn alone to learn their tiles.
    std::uint64_t glyphsDrawnAlone() const { return m_drawnAlone; }

private:
    // The pixels of one glyph at one or more fractions: its ink's bounding box, from the whole
    // device pixel of its pen, a row after another as the count of transparent pixels before
    // its ink, the count of pixels from there to the last of its ink, and their palette indices.
    struct Shape {
        std::uint32_t glyph = 0;
        std::int16_t left = 0, top = 0;
        std::uint16_t width = 0, height = 0;
        std::uint32_t offset = 0; // of its first row in m_indices
        std::uint32_t size = 0;   // bytes of its rows
    };
    // Glyph and fractions (x and y, in 1/64 pixel) of a pen position, and the shape drawn there.
    struct Entry {
        std::uint32_t key;
        std::uint32_t shape;
    };

    // A glyph of a run: its shape, and the device pixel of its shape's top left corner.
    struct PlacedGlyph {
        std::uint32_t shape;
        int left, top;
    };
    using Placed = QVarLengthArray<PlacedGlyph, 32>;

    // The glyphs of `run` at `transform`, those missing drawn alone in `canvasArea` of `canvas`
    // (transparent, or cleared first where `clearCanvas`) to be taken from there; false where
    // draw() cannot give the painter's pixels.
    bool place(QImage& canvas, const QRect& canvasArea, bool clearCanvas,
               const QTransform& transform, const QGlyphRun& run, const QColor& color,
               Placed& placed);
    // The shape held for a key, or the one held for the fractions of its glyph closest either
    // side of it, where they hold one alike; -1 otherwise.
    int knownShape(std::uint32_t key);
    // The palette's pixels as the painter blends them onto `background`.
    const QRgb* paletteOver(QRgb background);
    // As shapeFor(), and the glyph learnt at enough other fractions of a pixel, at the same
    // vertical fraction, for all of them to be known: a clock meets each of its glyphs at most
    // fractions within its first minutes, and learns them once.
    int learnRow(QImage& image, const QRect& area, const QTransform& transform, std::uint32_t glyph,
                 QPointF position, QPoint pen);
    // The shape of `glyph` at `position` of a run whose pen falls at `pen` (1/64 device pixel),
    // drawn into `area` of `image` and taken from there when missing; -1 when it cannot be.
    int shapeFor(QImage& image, const QRect& area, const QTransform& transform, std::uint32_t glyph,
                 QPointF position, QPoint pen);
    // The shape of the `ink` pixels of `image`, for a pen at pixel `pen`: one held already, or
    // a new one; -1 past what may be held.
    int take(const QImage& image, const QRect& ink, QPoint pen, std::uint32_t glyph);
    // The palette index of `pixel`, added when new; -1 when the palette is full.
    int paletteIndex(QRgb pixel);

    QRawFont m_font;
    qreal m_scaleX = 0, m_scaleY = 0;
    QRgb m_color = 0;
    // Past the painter's glyph cache: its glyphs are filled from their outlines, a shape for
    // every fraction of a pixel.
    bool m_filledFromOutlines = false;
    std::size_t m_mostIndexBytes = 0;
    std::vector<Entry> m_entries; // by key
    std::vector<Shape> m_shapes;
    std::vector<std::uint8_t> m_indices;
    std::vector<QRgb> m_palette;               // index 0 is transparent
    std::array<std::uint8_t, 256> m_byAlpha{}; // palette indices by alpha, 0: none
    std::vector<QRgb> m_over;                  // the palette over m_overBackground
    QRgb m_overBackground = 0;
    std::uint64_t m_drawnAlone = 0;
    // A shape did not fit what may be held: no glyph is drawn alone again to learn one, where
    // each new one would be drawn for nothing at every change of the text.
    bool m_full = false;
};

// The glyph tiles of one text room: the sets in use by its texts, shared by all texts of one
// font, scale and colour, and the last sets handed out, held within a budget of bytes once no
// text draws them.
class GlyphTileCache {
public:
    // The tiles of `font` at a scale and colour: those in use or held from recent use, or new.
    std::shared_ptr<GlyphTiles> tiles(const QRawFont& font, qreal scaleX, qreal scaleY,
                                      const QColor& color);
    // Bytes held by all tiles in use.
    qsizetype bytesInUse() const;

private:
    void hold(const std::shared_ptr<GlyphTiles>& tiles);
    std::vector<std::weak_ptr<GlyphTiles>> m_inUse;
    std::vector<std::shared_ptr<GlyphTiles>> m_recent;
};

} // namespace ui
