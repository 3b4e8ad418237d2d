// Composition of glyph runs from learnt shaping, and the one-line shaping it is checked against.
#include "glyphcomposer.h"

#include <QTextLayout>

#include <climits>
#include <cmath>
#include <map>
#include <memory>

namespace ui {

namespace {

// One composed text in this many is shaped as well and compared.
constexpr std::uint32_t kCheckEvery = 64;

// Patterns of digits learnt ahead per font: a clock's and a duration's, and a few numbers.
constexpr qsizetype kMostPrimedPatterns = 8;

// Contexts learnt at most per font: a label of ever-new words must not grow the tables for
// months; digits and separators need a few hundred.
constexpr std::size_t kMostContexts = 4096;

// The width QStaticText gives a line that has no width of its own: wide enough that alignment
// moves nothing.
constexpr qreal kUnboundedLine = INT_MAX / 256;

// Characters whose glyphs stand one for one, left to right, on one line: no spaces (trailing ones
// do not count to a line's width), no marks or controls, nothing written right to left.
bool composable(const QString& text) {
    for (const QChar c : text) {
        if (c.isSpace() || c.isMark() || !c.isPrint())
            return false;
        switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirON:
            break;
        default:
            return false;
        }
    }
    return !text.isEmpty();
}

// A length in 1/64 pixel, or INT_MIN when `value` is not a whole number of them (the shaper's
// lengths always are; a line is learnt only when they are, so composition is exact).
int sixtyFourths(qreal value) {
    const qreal scaled = value * 64;
    return scaled == std::round(scaled) && std::fabs(scaled) < INT_MAX ? int(scaled) : INT_MIN;
}

std::uint64_t contextKey(const QString& text, qsizetype i) {
    const std::uint64_t prev = i > 0 ? text[i - 1].unicode() : 0;
    const std::uint64_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
    return prev << 32 | std::uint64_t(text[i].unicode()) << 16 | next;
}

std::uint64_t pairKey(std::uint32_t glyph, std::uint64_t nextPlusOne) {
    return std::uint64_t(glyph) << 32 | nextPlusOne;
}

} // namespace

bool sameLine(const ShapedLine& a, const ShapedLine& b) {
    return a.size == b.size && a.run.glyphIndexes() == b.run.glyphIndexes() &&
           a.run.positions() == b.run.positions();
}

bool shapeLine(const QString& text, const QFont& font, Qt::Alignment alignment, ShapedLine& out) {
    QTextLayout layout;
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setAlignment(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(kUnboundedLine);
        line.setPosition(QPointF(0, height));
        height += line.height();
        if (line.leading() < 0)
            height += std::ceil(line.leading());
    }
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return false;
    out.run = runs.front();
    out.size = layout.boundingRect().size();
    return true;
}

bool GlyphComposer::line(const QString& text, Qt::Alignment alignment, bool check,
                         ShapedLine& out) {
    if (compose(text, out)) {
        if (!check && ++m_composed % kCheckEvery != 0)
            return true;
        ShapedLine shaped;
        const bool shapedOne = shapeLine(text, m_font, alignment, shaped);
        if (shapedOne && sameLine(shaped, out))
            return true;
        // What was learnt does not hold for this font: it is shaped from now on.
        m_enabled = false;
        out = shaped;
        return shapedOne;
    }
    if (!shapeLine(text, m_font, alignment, out))
        return false;
    learn(text, out);
    prime(text, alignment);
    return true;
}

bool GlyphComposer::compose(const QString& text, ShapedLine& out) const {
    if (!m_enabled || !m_haveLine || !composable(text))
        return false;
    const qsizetype n = text.size();
    QList<quint32> glyphs(n);
    for (qsizetype i = 0; i < n; ++i) {
        const auto found = m_glyphs.find(contextKey(text, i));
        if (found == m_glyphs.end())
            return false;
        glyphs[i] = found->second;
    }
    QList<QPointF> positions(n);
    const qreal baseline = m_baseline / 64.0;
    int x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        positions[i] = QPointF(x / 64.0, baseline);
        const auto found =
            m_advances.find(pairKey(glyphs[i], i + 1 < n ? std::uint64_t(glyphs[i + 1]) + 1 : 0));
        if (found == m_advances.end())
            return false;
        x += found->second;
    }
    out.run = QGlyphRun();
    out.run.setRawFont(m_rawFont);
    out.run.setFlags(m_flags);
    out.run.setGlyphIndexes(glyphs);
    out.run.setPositions(positions);
    out.size = QSizeF(x / 64.0, m_height);
    return true;
}

void GlyphComposer::learn(const QString& text, const ShapedLine& shaped) {
    if (!m_enabled || m_glyphs.size() >= kMostContexts || !composable(text))
        return;
    const QList<quint32> glyphs = shaped.run.glyphIndexes();
    const QList<QPointF> positions = shaped.run.positions();
    const qsizetype n = text.size();
    if (glyphs.size() != n || positions.size() != n || shaped.run.isRightToLeft())
        return;
    const int baseline = sixtyFourths(positions[0].y());
    const int width = sixtyFourths(shaped.size.width());
    if (baseline == INT_MIN || width == INT_MIN || sixtyFourths(positions[0].x()) != 0)
        return;
    QList<int> xs(n + 1);
    for (qsizetype i = 0; i < n; ++i) {
        xs[i] = sixtyFourths(positions[i].x());
        if (xs[i] == INT_MIN || sixtyFourths(positions[i].y()) != baseline)
            return;
    }
    xs[n] = width;
    if (!m_haveLine) {
        m_haveLine = true;
        m_baseline = baseline;
        m_height = shaped.size.height();
        m_flags = shaped.run.flags();
    }
    // A font whose lines differ in height or baseline, or whose characters took other glyphs or
    // advances in the same context, is not what composition assumes.
    bool holds =
        baseline == m_baseline && shaped.size.height() == m_height && shaped.run.flags() == m_flags;
    for (qsizetype i = 0; holds && i < n; ++i) {
        const auto glyph = m_glyphs.try_emplace(contextKey(text, i), glyphs[i]).first;
        const std::uint64_t next = i + 1 < n ? std::uint64_t(glyphs[i + 1]) + 1 : 0;
        const auto advance = m_advances.try_emplace(pairKey(glyphs[i], next), xs[i + 1] - xs[i]);
        holds = glyph->second == glyphs[i] && advance.first->second == xs[i + 1] - xs[i];
    }
    if (!holds) {
        m_enabled = false;
        return;
    }
    m_rawFont = shaped.run.rawFont();
}

// Learnt ahead, a clock costs a hundred shapings in one go, at its first change, where learning
// from the texts it shows shapes again whenever a pair of digits is new, each time in a cold
// cache, for the first minutes and at every new hour. The digits are given alternately the units
// and the tens of the variant's number, so neighbouring digits meet in every pair; three digits
// in a row also meet their outer neighbour only when it equals the inner one, and the rest of
// those are learnt as they come.
void GlyphComposer::prime(const QString& text, Qt::Alignment alignment) {
    if (!m_enabled || m_primed.size() >= kMostPrimedPatterns || !composable(text))
        return;
    QList<qsizetype> digits;
    QString pattern = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] >= u'0' && text[i] <= u'9') {
            digits.append(i);
            pattern[i] = u'0';
        }
    }
    if (digits.isEmpty() || m_primed.contains(pattern))
        return;
    m_primed.append(pattern);
    QString variant = text;
    ShapedLine shaped;
    for (int k = 0; k < 100 && m_enabled; ++k) {
        for (qsizetype j = 0; j < digits.size(); ++j)
            variant[digits[j]] = QChar(u'0' + (j % 2 == 0 ? k % 10 : k / 10));
        if (shapeLine(variant, m_font, alignment, shaped))
            learn(variant, shaped);
    }
}

} // namespace ui
