// Text settings of labels, buttons and tab headers, and a laid-out text block that is rebuilt
// only when its text or font changes, so painting a frame does no text layout.
#pragma once

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QImage>
#include <QStaticText>
#include <QString>

#include <array>
#include <cstdint>

class QPainter;

namespace ui {

class Control;
class Window;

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

// A text laid out once and rendered into images, which later frames copy: drawing the glyphs
// anew each frame would cost most of a frame. An image is rendered for a scale met in two frames
// in a row (a view at rest) and kept for the two last such scales (the wall and a module screen).
// A scale met once (a zoom passes through a new one every frame) shrinks the nearest larger
// image, or, without one, is rendered into the image kept for motion, so that the last frame of a
// zoom is exact. Text, font or alignment changes lay out again and drop the images. An image its
// window has not drawn for a while is released (releaseUnused), so a wall that runs for months
// holds the images its view needs, not those of every screen and scale it has ever shown.
class TextBlock {
public:
    TextBlock() = default;
    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Draws `text` inside `box`, aligned as `s` says, for `owner`, whose window's frame count
    // tells a view at rest from a zoom.
    void draw(QPainter& painter, const QRectF& box, const QString& text, const TextSettings& s,
              const Control& owner) const;
    // How far `text` advances on one line in the font of `s`; measured once per text and font,
    // so a layout run every frame of a zoom measures nothing.
    qreal advance(const QString& text, const TextSettings& s) const;

    // Releases the images of every block that `window` has not drawn in its last frames. A view
    // at rest keeps what its repaints draw; the rest is rendered again when it comes into view.
    static void releaseUnused(const Window& window);
    // Bytes of the images all blocks hold now.
    static qsizetype bytesHeld();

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
    QSize pixelsAt(qreal scaleX, qreal scaleY) const;
    void paintGlyphs(QImage& image, qreal scaleX, qreal scaleY) const;
    void render(Rendered& into, qreal scaleX, qreal scaleY, qreal pixelRatio) const;
    bool renderScratch(qreal scaleX, qreal scaleY, qreal pixelRatio) const;
    Rendered* find(qreal scaleX, qreal scaleY) const;
    Rendered* nearestLarger(qreal scaleX, qreal scaleY) const;
    Rendered& restSlot() const;
    void enlist(const Window* window) const;
    void delist() const;

    mutable QStaticText m_static;
    mutable QString m_text;
    mutable TextSettings m_settings;
    mutable QFont m_font;
    mutable float m_wrapWidth = -1;
    mutable bool m_valid = false;
    mutable qreal m_advance = -1;   // not measured yet
    mutable bool m_changed = false; // laid out again since it was last drawn
    // The two scales met at rest last, then the one for motion.
    mutable std::array<Rendered, 3> m_images;
    mutable std::uint64_t m_draws = 0;
    mutable qreal m_seenScaleX = 0;
    mutable qreal m_seenScaleY = 0;
    mutable std::uint64_t m_seenFrame = ~std::uint64_t(0); // none yet
    // The blocks that hold images, in a list through the blocks themselves, with the window
    // they were last drawn in (compared, never followed).
    mutable const Window* m_window = nullptr;
    mutable const TextBlock* m_prev = nullptr;
    mutable const TextBlock* m_next = nullptr;
    mutable bool m_listed = false;
};

} // namespace ui
