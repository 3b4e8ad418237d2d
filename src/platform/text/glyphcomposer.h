// Glyph runs of one-line texts composed from the shaping of earlier texts in the same font, so
// that a text which changes every second (a clock) is not shaped from scratch each time.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <unordered_map>

namespace ui {

// One line of text as a static text lays it out: its glyphs with their positions from the top
// left corner of the text, and the size the static text reports.
struct ShapedLine {
    QGlyphRun run;
    QSizeF size;
};

// Same glyphs at the same positions, and the same size.
bool sameLine(const ShapedLine& a, const ShapedLine& b);

// Shapes `text` on one line in `font` the way QStaticText does; false when the shaper gives
// other than one run of glyphs (a fallback font, an empty text).
bool shapeLine(const QString& text, const QFont& font, Qt::Alignment alignment, ShapedLine& out);

// What the shaper did with each character of a font in context: its glyph given its neighbours,
// and the pen advance from each glyph to the next one, kerning included. A text made only of
// characters met in the same contexts is composed from that; everything else is shaped. Shapers
// substitute and kern in context (a colon between two digits is another glyph, "7:" is kerned
// tighter), which is why the neighbours are part of what is learnt. Composition is checked
// against real shaping now and then, and a mismatch ends it for the font for good.
class GlyphComposer {
public:
    explicit GlyphComposer(const QFont& font) : m_font(font) {}

    // The line of `text`: composed when it can be, shaped otherwise (and learnt from). `check`
    // shapes a composed text as well and compares. False when the text cannot be drawn as one
    // run in this font.
    bool line(const QString& text, Qt::Alignment alignment, bool check, ShapedLine& out);
    // Composes `text` from what was learnt; false when some character was not met in its
    // context.
    bool compose(const QString& text, ShapedLine& out) const;
    // Learns from a line the shaper gave for `text`.
    void learn(const QString& text, const ShapedLine& shaped);
    // Learns the neighbours of `text`'s digits from a hundred texts of its pattern, with its
    // digits replaced so that any two of them at most two characters apart take all hundred
    // pairs between them: a clock shaped once then composes every time of day. Once per
    // pattern (the text with each digit read as 0), for a few patterns per font.
    void prime(const QString& text, Qt::Alignment alignment);
    bool enabled() const { return m_enabled; }

private:
    QFont m_font;
    bool m_enabled = true;
    bool m_haveLine = false; // the baseline, height and raw font below are known
    int m_baseline = 0;      // in 1/64 pixel, from the top
    qreal m_height = 0;
    QRawFont m_rawFont;
    QGlyphRun::GlyphRunFlags m_flags;
    std::uint32_t m_composed = 0;
    QList<QString> m_primed; // patterns
    // Glyph by (previous, this, next character), 0 where there is none.
    std::unordered_map<std::uint64_t, std::uint32_t> m_glyphs;
    // Pen advance in 1/64 pixel by (glyph, next glyph + 1), 0 at the end of the line.
    std::unordered_map<std::uint64_t, int> m_advances;
};

} // namespace ui
