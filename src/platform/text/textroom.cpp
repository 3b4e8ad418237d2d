// The text room's composers, scratch image and settings.
#include "textroom.h"

namespace ui {

namespace {
// The largest changed text put together in the scratch image: a line of large digits at twice a
// 1080p design's size, and some room; a larger one takes an image of its own.
constexpr qsizetype kScratchPixels = 1024 * 256;
} // namespace

// The painter's glyph cache keeps its own limit (QT_MAX_CACHED_GLYPH_SIZE, 64 device pixels):
// with it raised, Qt 6.4 draws nothing of a glyph larger than 64 pixels, so large clocks and
// titles were left blank.
TextRoom::TextRoom()
    : m_routes(RouteSetting::fromEnvironment()),
      m_tinted(qEnvironmentVariableIntValue("VERDANE_PAINT_DEBUG") == 1) {}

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
