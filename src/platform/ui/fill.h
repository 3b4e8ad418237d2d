// Opaque fills of frames larger than the processor's cache.
//
// A frame near the size of the last-level cache or larger (3840 x 2160 is 33 MB) is painted in
// blocks (the cells of a grid, one after the other): by the time a block is written the lines
// of the ones before are being evicted, and every store first reads its line from memory.
// Streaming stores write whole lines to memory without reading them, which at that size is two
// to three times as fast; a frame well inside the cache is faster with ordinary stores, which
// keep it there.
#pragma once

#include <QtGlobal>

class QBrush;
class QImage;
class QPainter;
class QRect;
class QRectF;

namespace ui {

// Fills `rect` as painter.fillRect(rect, brush) does, pixel for pixel: large fills of an opaque
// colour into an image of at least streamedFillImageBytes() go straight to memory, within the
// painter's clip; anything else (a clip that is not one rectangle, a rotation, a translucent
// brush or painter, smoothing, another pixel format, a small area) through the painter. True
// when some of it went straight to memory.
bool fillOpaque(QPainter& painter, const QRectF& rect, const QBrush& brush);

// Images of at least this many bytes have their large fills streamed: by default half the
// last-level cache, beyond which ordinary stores lose on blocks of a frame.
qsizetype streamedFillImageBytes();
void setStreamedFillImageBytes(qsizetype bytes);

// Sets every pixel of `area`, which lies inside `image` (32 bits a pixel), to `pixel`, with
// streaming stores where the processor has them.
void streamPixels(QImage& image, const QRect& area, quint32 pixel);

} // namespace ui
