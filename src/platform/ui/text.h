// Text settings of labels, buttons and tab headers, and a laid-out text block that is rebuilt
// only when its text or font changes, so painting a frame does no text layout.
#pragma once

#include "glyphcomposer.h"
#include "glyphtiles.h"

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
class Window;
struct DirectPixels;

struct TextSettings {
    QString family;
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

// Whether VERDANE_TEXT_ROUTE names `route` among those switched off ("no-tiles,no-kept"), or
// "painter" for every text drawn by the painter: for measuring what each route buys.
bool routeOff(const char* route);

// Something holding images drawn for a window, which gives them back once that window has drawn
// them in none of its last frames, or has not drawn the holder for a few seconds (releaseUnused,
// after each frame), and draws them again when they come back into view: a wall that runs for
// months holds what its view needs, not what every screen and scale it has ever shown needed.
// One list of holders, one user-interface thread.
class KeptWhileDrawn {
public:
    KeptWhileDrawn(const KeptWhileDrawn&) = delete;
    KeptWhileDrawn& operator=(const KeptWhileDrawn&) = delete;

    // Releases what `window` has not drawn in its last frames, of every holder.
    static void releaseUnused(const Window& window);
    // Bytes of the images all holders hold now.
    static qsizetype bytesHeld();

protected:
    struct Released {
        qsizetype bytes = 0;
        bool holding = false; // something drawn since `oldest` is still held
    };

    KeptWhileDrawn() = default;
    ~KeptWhileDrawn();
    // The frame of `window` being drawn now (0 without a window).
    static std::uint64_t frameOf(const Window* window);
    // Puts this holder on the list for `window`, whose frames it is drawn in.
    void holdFor(const Window* window) const;
    // The clock's tick count when last drawn.
    std::uint64_t drawnAt() const { return m_drawnAt; }

private:
    // Releases what was last drawn before frame `oldest`.
    virtual Released releaseDrawnBefore(std::uint64_t oldest) const = 0;
    virtual qsizetype bytesHeldNow() const = 0;
    void delist() const;

    // Compared, never followed.
    mutable const Window* m_window = nullptr;
    mutable const KeptWhileDrawn* m_prev = nullptr;
    mutable const KeptWhileDrawn* m_next = nullptr;
    mutable bool m_listed = false;
    mutable std::uint64_t m_drawnAt = 0; // the clock's tick count when last drawn
};

// A text laid out once and rendered into images, which later frames copy: drawing the glyphs
// anew each frame would cost most of a frame. An image is rendered for a scale met in two frames
// in a row (a view at rest) and kept for the two last such scales (the wall and a module screen).
// A scale met once (a zoom passes through a new one every frame) shrinks the nearest larger
// image, or, without one, is rendered into the image kept for motion at the next of a few fixed
// scales above it and shrunk: the font engine keeps glyphs for each of the last ten scales they
// were drawn at, which the dozen scales of every zoom would fill and churn. A text last shown
// shrunk is drawn again sharp once its window has not drawn it for a moment (the zoom has
// ended). Text, font or alignment changes lay out again and drop the images. An image its window
// has not drawn for a while is released. A one-line text that changes again at the scale it was
// drawn at (a clock) is copied from the tiles of its glyphs, as long as it keeps changing.
class TextBlock : public KeptWhileDrawn {
public:
    TextBlock() = default;
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;
    ~TextBlock();

    // Draws `text` inside `box`, aligned as `s` says, for `owner`, whose window's frame count
    // tells a view at rest from a zoom.
    void draw(QPainter& painter, const QRectF& box, const QString& text, const TextSettings& s,
              const Control& owner) const;
    // Draws `text` as draw() would for `owner` repainted in place straight into `direct`,
    // without a painter; false, with nothing drawn, where that cannot be done so.
    bool drawDirect(const DirectPixels& direct, const QRectF& box, const QString& text,
                    const TextSettings& s, const Control& owner) const;
    // How far `text` advances on one line in the font of `s`; measured once per text and font,
    // so a layout run every frame of a zoom measures nothing.
    qreal advance(const QString& text, const TextSettings& s) const;
    // The device pixels the last draw reached, rounded out to whole pixels; null when that is
    // not known (nothing drawn yet, or drawn through more than a scale).
    QRect drawnPixels() const { return m_drawn; }

private:
    struct Rendered {
        QImage image;
        qreal scaleX = 0, scaleY = 0;
        std::uint64_t used = 0;  // when last drawn, in draws of this block
        std::uint64_t frame = 0; // the window's frame it was last drawn in
        bool at(qreal sx, qreal sy) const {
            return !image.isNull() && scaleX == sx && scaleY == sy;
        }
    };
    bool sameLayout(const QString& text, const TextSettings& s, float wrapWidth) const;
    void layOut(const QString& text, const TextSettings& s, float wrapWidth) const;
    void prepareStatic() const;
    QSizeF laidOutSize() const;
    QSize pixelsAt(qreal scaleX, qreal scaleY) const;
    void paintGlyphs(QImage& image, qreal scaleX, qreal scaleY) const;
    void render(Rendered& into, qreal scaleX, qreal scaleY, qreal pixelRatio) const;
    bool renderScratch(qreal scaleX, qreal scaleY, qreal pixelRatio, std::uint64_t frame,
                       bool tiled) const;
    // Lays the text out if needed; where its top left corner falls in `box`.
    QPointF placedIn(const QRectF& box, const QString& text, const TextSettings& s) const;
    Rendered* find(qreal scaleX, qreal scaleY) const;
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
    mutable GlyphComposer* m_composer = nullptr; // of m_font, once asked for
    // The glyphs of its lines drawn once changed, while it keeps changing.
    mutable std::shared_ptr<GlyphTiles> m_tiles;
    mutable std::uint64_t m_tilesFrame = 0; // the window's frame they were last drawn in
    // The two scales met at rest last, then the one for motion.
    mutable std::array<Rendered, 3> m_images;
    mutable std::uint64_t m_draws = 0;
    mutable qreal m_seenScaleX = 0;
    mutable qreal m_seenScaleY = 0;
    mutable std::uint64_t m_seenFrame = ~std::uint64_t(0); // none yet
    mutable bool m_shrunk = false;         // last shown shrunk, at the scale last seen
    mutable bool m_sharpen = false;        // and not drawn since for a moment: at rest there
    mutable bool m_sharpenPending = false; // a call of sharpenLater() is waiting
    mutable QRect m_drawn;
};

} // namespace ui
