// The text room's composers, scratch image and settings.
#include "textroom.h"

namespace ui {

namespace {
// The largest changed text put together in the scratch image: a line of large digits at twice a
// 1080p design's size, and some room; a larger one takes an image of its own.
constexpr qsizetype kScratchPixels = 1024 * 256;

// The painter caches the glyphs it draws only up to QT_MAX_CACHED_GLYPH_SIZE device pixels (64
// unless set), read once, at the first text it draws; larger ones it fills from their outlines on
// every draw, and large digits that change every second cost it several times the rest of the
// frame at 3840 x 2160. Glyphs up to three times that size are cached; larger text is drawn at
// rest, once, into an image of its own.
constexpr const char* kPainterGlyphCache = "192";
} // namespace

TextRoom::TextRoom()
    : m_routes(RouteSetting::fromEnvironment()),
      m_tinted(qEnvironmentVariableIntValue("VERDANE_PAINT_DEBUG") == 1) {
    if (!qEnvironmentVariableIsSet("QT_MAX_CACHED_GLYPH_SIZE"))
        qputenv("QT_MAX_CACHED_GLYPH_SIZE", kPainterGlyphCache);
}

GlyphComposer& TextRoom::composer(const QFont& font) {
    std::unique_ptr<GlyphComposer>& composer = m_composers[font.key()];
    if (!composer)
        composer = std::make_unique<GlyphComposer>(font);
    return *composer;
}

bool TextRoom::fitsScratch(QSize pixels) {
    return qsizetype(pixels.width()) * pixels.height() <= kScratchPixels;
}

QImage* TextRoom::scratchFor(QSize pixels) {
    if (!fitsScratch(pixels))
        return nullptr;
    if (m_scratch.width() < pixels.width() || m_scratch.height() < pixels.height())
        m_scratch =
            QImage(pixels.expandedTo(m_scratch.size()), QImage::Format_ARGB32_Premultiplied);
    m_scratch.setDevicePixelRatio(1);
    return &m_scratch;
}

} // namespace ui
