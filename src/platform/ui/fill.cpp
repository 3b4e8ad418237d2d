// Streamed opaque fills. The painter's raster engine keeps its clip to itself: the only public
// views of it are its bounding box and a region rounded to whole units, so a fill is streamed
// where both show the clip lets every pixel through, and the painter fills the rest. The
// pixels streamed are the ones the engine's own rounding of the fill rectangle gives.
#include "fill.h"

#include "opaqueregion.h"

#include "platform/os/process.h"

#include <QBrush>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ui {

namespace {

#if defined(__SSE2__)
constexpr bool kStreamingStores = true;
constexpr std::uintptr_t kCacheLine = 64;

// The first cache line that starts at or after `p`, and the one that `p` lies in.
quint32* lineAfter(quint32* p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<quint32*>((a + kCacheLine - 1) & ~(kCacheLine - 1));
}
quint32* lineOf(quint32* p) {
    return reinterpret_cast<quint32*>(reinterpret_cast<std::uintptr_t>(p) & ~(kCacheLine - 1));
}
#else
constexpr bool kStreamingStores = false;
#endif

// Below this many pixels a fill is left to the painter: reading its clip costs more than the
// stores save.
constexpr qsizetype kMinStreamedPixels = 128 * 128;

// The leading number of a small sysfs file ("3", "32768K"); 0 when it cannot be read. Read
// through Qt's file, not a C++ stream: a stream brings up the C++ locale and its facets, some
// hundreds of kilobytes of code that would stay resident for this one read.
qsizetype leadingNumber(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.read(32);
    qsizetype n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The largest cache the kernel lists for the first processor, then the C library's figure
// (which some hypervisors make ten times too large, hence second), else a common size.
qsizetype lastLevelCacheBytes() {
    qsizetype bytes = 0;
    qsizetype deepest = 0;
    for (int i = 0; i < 8; ++i) {
        const QString dir = QStringLiteral("/sys/devices/system/cpu/cpu0/cache/index%1/").arg(i);
        const qsizetype level = leadingNumber(dir + QStringLiteral("level"));
        // Sizes read "32768K".
        const qsizetype kib = leadingNumber(dir + QStringLiteral("size"));
        if (level > deepest && kib > 0) {
            deepest = level;
            bytes = kib * 1024;
        }
    }
    if (bytes > 0)
        return bytes;
    if (const long l3 = os::largestCacheBytes(); l3 > 0)
        return l3;
    return qsizetype(32) << 20;
}

qsizetype& imageBytesSetting() {
    static qsizetype bytes =
        kStreamingStores ? lastLevelCacheBytes() / 2 : std::numeric_limits<qsizetype>::max();
    return bytes;
}

// The device rectangle the raster engine fills for `device` (a fill rectangle mapped by a
// transform that at most scales and moves): each edge rounded to the nearest pixel edge.
QRect roundedRect(const QRectF& device) {
    const int x1 = qRound(device.left()), x2 = qRound(device.right());
    const int y1 = qRound(device.top()), y2 = qRound(device.bottom());
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                 QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

// The image `painter` paints on and the pixel an opaque fill with `brush` writes there, when
// the fill may be streamed.
struct Target {
    QImage* image;
    quint32 pixel;
};

std::optional<Target> streamTarget(const QPainter& painter, const QBrush& brush) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_ARGB32 &&
        format != QImage::Format_RGB32)
        return std::nullopt;
    // A shared image would be copied by bits(), leaving the painter's pixels behind.
    if (image->sizeInBytes() < imageBytesSetting() || !image->isDetached())
        return std::nullopt;
    const QRgba64 colour = brush.color().rgba64();
    if (brush.style() != Qt::SolidPattern || !colour.isOpaque() || painter.opacity() < 1 ||
        painter.testRenderHint(QPainter::Antialiasing) ||
        (painter.compositionMode() != QPainter::CompositionMode_SourceOver &&
         painter.compositionMode() != QPainter::CompositionMode_Source))
        return std::nullopt;
    return Target{image, colour.toArgb32()};
}

bool streamFill(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale)
        return false;
    const auto target = streamTarget(painter, brush);
    if (!target)
        return false;
    // Rows the width of the image follow one another in memory, which the processor's
    // prefetching keeps up with: those fills are as fast through the cache, and leave what is
    // painted over them there.
    const QRect area = roundedRect(toDevice.mapRect(rect)) & target->image->rect();
    if (qsizetype(area.width()) * area.height() < kMinStreamedPixels ||
        area.width() * 4 > target->image->width() * 3)
        return false;
    if (!painter.hasClipping()) {
        streamPixels(*target->image, area, target->pixel);
        return true;
    }
    // In device pixels: the clip's region there is exact for clips given in pixels, and the
    // rest of the fill is given in pixels below.
    painter.save();
    painter.resetTransform();
    const QRegion region = painter.clipRegion();
    if (region.rectCount() != 1) {
        painter.restore();
        return false;
    }
    // Inside both the region, which holds the rectangles the painter was given rounded to whole
    // units, and the bounding box of the clip, a pixel in from its edges (which the engine
    // rounds on its own), every pixel is one the clip lets through. The painter fills the rest
    // of the area, through its clip.
    const QRect inner =
        area & *region.begin() & roundedRect(painter.clipBoundingRect()).adjusted(1, 1, -1, -1);
    if (!inner.isEmpty())
        streamPixels(*target->image, inner, target->pixel);
    const QRectF hole(inner);
    subtractHoles(QRectF(area), std::span(&hole, inner.isEmpty() ? 0 : 1),
                  [&](qreal x0, qreal y0, qreal x1, qreal y1) {
                      painter.fillRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), brush);
                  });
    painter.restore();
    return true;
}

} // namespace

bool fillOpaque(QPainter& painter, const QRectF& rect, const QBrush& brush) {
    if (streamFill(painter, rect, brush))
        return true;
    painter.fillRect(rect, brush);
    return false;
}

qsizetype streamedFillImageBytes() {
    return imageBytesSetting();
}

void setStreamedFillImageBytes(qsizetype bytes) {
    imageBytesSetting() = bytes;
}

void streamPixels(QImage& image, const QRect& area, quint32 pixel) {
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* const begin = reinterpret_cast<quint32*>(bits + y * stride) + area.left();
        quint32* const end = begin + area.width();
#if defined(__SSE2__)
        // Whole cache lines streamed; the partial ones at the ends through the cache, since a
        // partial line streamed is read and merged in memory.
        quint32* const first = lineAfter(begin);
        quint32* const last = lineOf(end);
        if (first < last) {
            const __m128i v = _mm_set1_epi32(int(pixel));
            std::fill(begin, first, pixel);
            for (quint32* p = first; p < last; p += kCacheLine / sizeof(quint32)) {
                auto* line = reinterpret_cast<__m128i*>(p);
                _mm_stream_si128(line, v);
                _mm_stream_si128(line + 1, v);
                _mm_stream_si128(line + 2, v);
                _mm_stream_si128(line + 3, v);
            }
            std::fill(last, end, pixel);
            continue;
        }
#endif
        std::fill(begin, end, pixel);
    }
#if defined(__SSE2__)
    // Streamed stores are weakly ordered: they land before anything painted after them.
    _mm_sfence();
#endif
}

} // namespace ui
