// The decision between the text routes, and their setting.
#include "route.h"

#include <QList>

namespace ui {

RouteSetting RouteSetting::fromEnvironment() {
    return parse(qgetenv("VERDANE_TEXT_ROUTE"));
}

RouteSetting RouteSetting::parse(const QByteArray& setting) {
    if (setting.trimmed() == "painter")
        return painterOnly();
    RouteSetting r;
    for (const QByteArray& item : setting.split(',')) {
        const QByteArray name = item.trimmed();
        for (int k = 0; k < kTextRoutes; ++k)
            if (name == QByteArray("no-") + QByteArray(routeName(TextRoute(k))).toLower())
                r.setAllowed(TextRoute(k), false);
    }
    return r;
}

RouteSetting RouteSetting::painterOnly() {
    RouteSetting r;
    for (int k = 0; k < kTextRoutes; ++k)
        r.setAllowed(TextRoute(k), TextRoute(k) == TextRoute::Painter);
    return r;
}

void RouteSetting::setAllowed(TextRoute route, bool on) {
    if (route == TextRoute::Painter)
        return; // always allowed: it draws anything
    m_off = on ? m_off & ~bit(route) : m_off | bit(route);
}

// A one-line text changed since its last frame, at the scale it changed at, is put together
// from its glyphs' tiles rather than drawn into an image of its own that the next change throws
// away. A frame in motion shrinks what it can rather than draw at a scale a zoom meets once;
// everything else is kept as an image at its scale.
TextRoute chooseRoute(const RouteFacts& f, const RouteSetting& allowed) {
    if (!f.scaleOnly || !allowed.allows(TextRoute::Image))
        return TextRoute::Painter;
    if (f.imageAtScale)
        return TextRoute::Image;
    if (f.inPlace && f.changed && f.oneLine && f.tilesHeld && f.sameScale && !f.firstFrame &&
        f.fitsScratch && allowed.allows(TextRoute::Tiles) && allowed.allows(TextRoute::Direct))
        return TextRoute::Direct;
    if (f.changed && f.fitsScratch && f.oneLine && f.sameScale && allowed.allows(TextRoute::Tiles))
        return TextRoute::Tiles;
    // Shown shrunk last and not at rest yet, it stays so: a frame that repaints only part of it
    // would leave the rest of it shrunk beside a sharp part.
    const bool moving =
        !f.atRest && (f.largerImage || f.shownShrunk || (!f.firstFrame && !f.sameScale));
    if (moving && allowed.allows(TextRoute::Shrunk))
        return TextRoute::Shrunk;
    return TextRoute::Image;
}

const char* routeName(TextRoute route) {
    switch (route) {
    case TextRoute::Painter:
        return "Painter";
    case TextRoute::Image:
        return "Image";
    case TextRoute::Tiles:
        return "Tiles";
    case TextRoute::Shrunk:
        return "Shrunk";
    case TextRoute::Direct:
        return "Direct";
    }
    return "";
}

QColor routeTint(TextRoute route) {
    switch (route) {
    case TextRoute::Painter:
        return QColor(255, 0, 0, 96); // red
    case TextRoute::Image:
        return QColor(0, 200, 0, 96); // green
    case TextRoute::Tiles:
        return QColor(0, 120, 255, 96); // blue
    case TextRoute::Shrunk:
        return QColor(255, 0, 255, 96); // magenta
    case TextRoute::Direct:
        return QColor(0, 230, 230, 96); // cyan
    }
    return {};
}

} // namespace ui
