// The room that owns every text pixel of a window: the composers that lay its one-line texts
// out, the glyph tiles they are copied from, the scratch image changed texts are put together
// in, the routes they may take and the counts of those they took.
#pragma once

#include "glyphcomposer.h"
#include "glyphtiles.h"
#include "route.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

namespace ui {

class TextRoom {
public:
    // Routes and tint from VERDANE_TEXT_ROUTE and VERDANE_PAINT_DEBUG.
    TextRoom();
    TextRoom(const TextRoom&) = delete;
    TextRoom& operator=(const TextRoom&) = delete;

    // The composer of `font`, made on first use: a few fonts in all, held for the room's life.
    GlyphComposer& composer(const QFont& font);
    GlyphTileCache& tiles() { return m_tiles; }

    // The scratch image at a pixel ratio of 1, at least `pixels` large; null past its most.
    // Only its top left `pixels` are the caller's until the next call.
    QImage* scratchFor(QSize pixels);
    // Whether scratchFor(pixels) gives an image.
    static bool fitsScratch(QSize pixels);

    const RouteSetting& routes() const { return m_routes; }
    void setRoutes(const RouteSetting& routes) { m_routes = routes; }
    // Whether each text is tinted by the route that drew it.
    bool tinted() const { return m_tinted; }
    void setTinted(bool on) { m_tinted = on; }

    // Texts drawn by each route, since the room was made.
    void count(TextRoute route) { ++m_drawn[std::size_t(route)]; }
    std::uint64_t drawnBy(TextRoute route) const { return m_drawn[std::size_t(route)]; }

private:
    std::map<QString, std::unique_ptr<GlyphComposer>> m_composers;
    GlyphTileCache m_tiles;
    // It keeps its paint engine between uses, so a clock's tick neither allocates an image nor
    // starts an engine.
    QImage m_scratch;
    RouteSetting m_routes;
    bool m_tinted = false;
    std::array<std::uint64_t, kTextRoutes> m_drawn{};
};

} // namespace ui
