// PNG of an opaque frame, made for the screenshot endpoint: 8-bit RGB rows without a filter,
// deflated at zlib's fastest level. Qt's own writer lets libpng try every filter on every row,
// which costs three times the time on a 1080p frame for a file a few per cent smaller.
#pragma once

#include <QByteArray>
#include <QImage>

// The image's colours as PNG (alpha left out: a frame on the screen is opaque). The image is
// read where it is; only images in neither 32-bit RGB format are converted first.
QByteArray opaquePng(const QImage& image);
