// Text settings of labels, buttons and tab headers, and a laid-out text block that is rebuilt
// only when its text or font changes, so painting a frame does no text layout.
#pragma once

#include "glyphcomposer.h"
#include "glyphtiles.h"
#include "route.h"

#include "platform/ui/held.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QPainter;

namespace ui {

class Control;
class TextRoom;
struct DirectPixels;

// Every member has an initializer, so that a designated initializer names only what differs.
struct TextSettings {
    QString family{};
    // The family's cut whose digits are all of one width, where the style offers one.
    QString tabularFamily{};
    // Digits of one width, from the cut above: a number that changes (a clock) keeps its width,
    // and its glyphs their places.
    bool tabularFigures = false;
    float size = 12;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::white;
    Qt::Alignment horizontal = Qt::AlignLeft;
    Qt::Alignment vertical = Qt::AlignVCenter;
    bool wordWrap = false;
};

// Which text settings a control takes from its style instead of its own values.
enum class Styled { Family = 1, Size = 2, FontStyle = 4, Color = 8 };
Q_DECLARE_FLAGS(StyledSettings, Styled)
Q_DECLARE_OPERATORS_FOR_FLAGS(StyledSettings)
inline constexpr StyledSettings kAllStyled = StyledSettings(1 | 2 | 4 | 8);

// The settings a control draws with: `own` where it sets them, `style` where it takes them.
TextSettings resolveText(const TextSettings& own, const TextSettings& style, StyledSettings styled);
QFont makeFont(const TextSettings& s);

// A text laid out once and drawn as a plain painter's draw of it in its font would draw it, at
// the device's own resolution wherever it rests: up to the rounding of one blend, at the
// place the painter would put it, by whichever route the text room's decision (chooseRoute)
// gives for the frame. Frames in motion (a zoom) may show it shrunk from a larger scale; it is
// drawn sharp once its window has not drawn it for a moment. Text, font or alignment changes lay
// it out again; what it holds for drawing is released once its window stops drawing it.
class TextBlock : public HeldWhileDrawn {
public:
    TextBlock() = default;
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;
    ~TextBlock();

    // Draws `text` inside `box`, aligned as `s` says, for `owner`, in the frames of its window.
    void draw(QPainter& painter, const QRectF& box, const QString& text, const TextSettings& s,
              const Control& owner) const;
    // Draws `text` as draw() would for `owner` repainted in place straight into `direct`,
    // without a painter, where the decision gives the Direct route; false, with nothing drawn,
    // otherwise.
    bool drawDirect(const DirectPixels& direct, const QRectF& box, const QString& text,
                    const TextSettings& s, const Control& owner) const;
    // How far `text` advances on one line in the font of `s`; measured once per text and font,
    // so a layout run every frame of a zoom measures nothing.
    qreal advance(const QString& text, const TextSettings& s, const Control& owner) const;
    // The route its last draw took.
    TextRoute lastRoute() const { return m_lastRoute; }
    // The device pixels the last draw reached, rounded out to whole pixels; null when that is
    // not known (nothing drawn yet, or drawn through more than a scale).
    QRect drawnPixels() const { return m_drawn; }

private:
    struct Rendered {
        QImage image;
        qreal scaleX = 0, scaleY = 0;
        QPointF fraction;        // of a device pixel, where the text's corner fell
        std::uint64_t used = 0;  // when last drawn, in draws of this block
        std::uint64_t frame = 0; // the window's frame it was last drawn in
        bool at(qreal sx, qreal sy, QPointF f) const {
            return !image.isNull() && scaleX == sx && scaleY == sy && fraction == f;
        }
    };
    bool sameLayout(const QString& text, const TextSettings& s, float wrapWidth) const;
    void layOut(const QString& text, const TextSettings& s, float wrapWidth, TextRoom* room) const;
    // Sets `text` to this block's text, wrapped and aligned as its settings say, laid out in its
    // font: the cached static text and the plain route's fresh one alike.
    void setUpStatic(QStaticText& text) const;
    void prepareStatic() const;
    QSizeF laidOutSize() const;
    QSize pixelsAt(qreal scaleX, qreal scaleY) const;
    void paintGlyphs(QImage& image, qreal scaleX, qreal scaleY, QPointF fraction) const;
    void paintByPainter(QPainter& painter, QPointF place, qreal ratio) const;
    void render(Rendered& into, qreal scaleX, qreal scaleY, QPointF fraction,
                qreal pixelRatio) const;
    // Puts the line together from its tiles in the scratch image; false where they cannot give
    // its pixels.
    bool renderFromTiles(TextRoom& room, QImage& image, qreal scaleX, qreal scaleY,
                         QPointF fraction, std::uint64_t frame) const;
    // Lays the text out if needed; where its top left corner falls in `box`.
    QPointF placedIn(const QRectF& box, const QString& text, const TextSettings& s,
                     TextRoom* room) const;
    // What the decision reads of this text drawn at a scale and fraction in `frame`.
    RouteFacts factsAt(qreal sx, qreal sy, QPointF fraction, std::uint64_t frame, bool again) const;
    Rendered* find(qreal scaleX, qreal scaleY, QPointF fraction) const;
    Rendered* nearestLarger(qreal scaleX, qreal scaleY) const;
    Rendered& restSlot() const;
    // Asks for `owner` to be drawn again once this block has not been drawn for a moment.
    void sharpenLater(const Control& owner) const;
    Released releaseDrawnBefore(std::uint64_t oldest) const override;
    qsizetype bytesHeldNow() const override;

    mutable QStaticText m_static;
    mutable QString m_text;
    mutable TextSettings m_settings;
    mutable QFont m_font;
    mutable float m_wrapWidth = -1;
    mutable bool m_valid = false;
    mutable qreal m_advance = -1;   // not measured yet
    mutable bool m_changed = false; // laid out again since it was last drawn
    // A text laid out again after it was drawn is drawn from its glyph run, shaped or composed;
    // the static text is then prepared only when something else needs it.
    mutable ShapedLine m_line;
    mutable bool m_hasLine = false;
    mutable bool m_staticPending = false;
    mutable std::uint32_t m_lines = 0;           // lines this block took from its composer
    mutable GlyphComposer* m_composer = nullptr; // of m_font, in m_composerRoom
    mutable const TextRoom* m_composerRoom = nullptr;
    // The glyphs of its lines drawn once changed, while it keeps changing.
    mutable std::shared_ptr<GlyphTiles> m_tiles;
    mutable std::uint64_t m_tilesFrame = 0; // the window's frame they were last drawn in
    // The two scales met at rest last, then the one for motion.
    mutable std::array<Rendered, 3> m_images;
    mutable std::uint64_t m_draws = 0;
    mutable qreal m_seenScaleX = 0;
    mutable qreal m_seenScaleY = 0;
    mutable QPointF m_seenFraction;
    mutable std::uint64_t m_seenFrame = ~std::uint64_t(0); // none yet
    mutable bool m_shrunk = false;         // last shown shrunk, at the scale last seen
    mutable bool m_sharpen = false;        // and not drawn since for a moment: at rest there
    mutable bool m_sharpenPending = false; // a call of sharpenLater() is waiting
    mutable TextRoute m_lastRoute = TextRoute::Painter;
    mutable QRect m_drawn;
    // The glyphs it last wrote straight into the window, from these tiles, or none.
    mutable std::vector<GlyphTiles::WrittenGlyph> m_written;
    mutable std::weak_ptr<GlyphTiles> m_writtenBy;
};

} // namespace ui
