// How a text is drawn: the routes, the one decision between them, and the setting that switches
// routes off (to measure what each buys, or to draw every text the plain way when a frame is in
// doubt).
#pragma once

#include <QByteArray>
#include <QColor>

#include <cstdint>

namespace ui {

enum class TextRoute : std::uint8_t {
    // Laid out and drawn by the painter into the frame, every time: the naive reference, and any
    // text drawn through more than a scale.
    Painter,
    // Copied from an image of the text at this scale, drawn once by the painter: a text at rest,
    // and one that changed where its glyphs' tiles cannot give its pixels.
    Image,
    // Put together from the tiles of its glyphs in the text room's scratch image and copied from
    // there: a one-line text that changed since it was last drawn and may change again before
    // it rests (a clock), at the scale of its last frame.
    Tiles,
    // An image at a larger scale, shrunk: a frame in motion (a zoom), drawn sharp once at rest.
    Shrunk,
    // As Tiles, but written from the tiles straight into the window's pixels, over the pixels
    // kept from under the text, without a painter: a changed one-line text repainted in place
    // over one colour (a clock's tick).
    Direct,
};
inline constexpr int kTextRoutes = 5;

// What the decision reads of a text and the frame it is drawn in.
struct RouteFacts {
    bool scaleOnly = true;     // the frame's transform is a positive scale and a translation
    bool imageAtScale = false; // an image of the text at this scale and place is held
    bool changed = false;      // its text changed since it was last drawn
    bool fitsScratch = false;  // it fits the scratch image
    bool oneLine = false;      // laid out as one run of glyphs
    bool sameScale = false;    // at the scale of its last frame (not in a zoom)
    bool firstFrame = false;   // never drawn before
    bool atRest = false;       // drawn at this scale in the frame before too, or sharpened
    bool largerImage = false;  // an image at a larger scale is held, near enough to shrink
    bool shownShrunk = false;  // last shown shrunk or stretched, not drawn sharp since
    // Repainted in place, into the window's own pixels, not drawn yet in this frame; and the
    // tiles it was copied from last are held.
    bool inPlace = false;
    bool tilesHeld = false;
};

// Which routes may be taken: all, unless VERDANE_TEXT_ROUTE says otherwise. "painter" draws every
// text by the painter; a list such as "no-tiles,no-shrunk" switches those routes off alone, and
// a text that would take one takes the plainer route the decision gives without it.
class RouteSetting {
public:
    static RouteSetting fromEnvironment();
    static RouteSetting parse(const QByteArray& setting);
    static RouteSetting painterOnly();
    bool allows(TextRoute route) const { return !(m_off & bit(route)); }
    void setAllowed(TextRoute route, bool on);

private:
    static std::uint32_t bit(TextRoute route) { return 1u << int(route); }
    std::uint32_t m_off = 0;
};

// The one decision: the route a text takes, given the facts of its frame and what is allowed.
// Direct only where `inPlace`; a text repainted in place that cannot take it is drawn by the
// painter's walk instead, by the route this gives without `inPlace`.
TextRoute chooseRoute(const RouteFacts& facts, const RouteSetting& allowed);

const char* routeName(TextRoute route);
// The tint VERDANE_PAINT_DEBUG=1 lays over each text, by the route that drew it.
QColor routeTint(TextRoute route);

} // namespace ui
