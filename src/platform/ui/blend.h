// Blends as the painter makes them: large ones in strips, since Qt hands a blend of 96 rows or
// more to its thread pool, which costs over ten times as much as blending them in place, even
// with cores to spare; and one pixel over another, for pixels written without a painter.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <cstdint>

namespace ui {

inline constexpr int kRowsPerBlend = 90;

// Calls `blend(top, bottom)` for strips of at most kRowsPerBlend device rows that together span
// the rows from `top` up to `bottom`.
template <class Blend> void inBlendStrips(int top, int bottom, Blend&& blend) {
    for (int t = top; t < bottom; t += kRowsPerBlend)
        blend(t, std::min(bottom, t + kRowsPerBlend));
}

// The painter's source-over blend of one premultiplied pixel onto another, to the bit: each
// channel of `dst` scaled by the source's transparency with the raster engine's rounding.
inline QRgb sourceOver(QRgb src, QRgb dst) {
    if (src >= 0xff000000u)
        return src;
    if (src == 0)
        return dst;
    const std::uint32_t a = 255 - qAlpha(src);
    std::uint32_t rb = (dst & 0xff00ff) * a;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    std::uint32_t ag = ((dst >> 8) & 0xff00ff) * a;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return src + (ag | rb);
}

// Sets `area` of a 32-bit image to `pixel`.
inline void fillPixels(QImage& image, const QRect& area, QRgb pixel) {
    uchar* bits = image.bits();
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(bits + y * image.bytesPerLine()) + area.left(),
                    area.width(), pixel);
}

} // namespace ui
