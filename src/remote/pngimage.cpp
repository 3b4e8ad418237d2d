// The PNG container by hand: signature, IHDR, one IDAT and IEND, each with its CRC-32.
#include "pngimage.h"

#include <QtEndian>

#include <array>

namespace {

constexpr std::array<quint32, 256> kCrcTable = [] {
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// One chunk: its length, its type, its data and the CRC of type and data.
void appendChunk(QByteArray& out, const char (&type)[5], const QByteArray& data) {
    char field[4];
    qToBigEndian<quint32>(quint32(data.size()), field);
    out.append(field, 4);
    const qsizetype typeAt = out.size();
    out.append(type, 4);
    out.append(data);
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = typeAt; i < out.size(); ++i)
        crc = kCrcTable[(crc ^ static_cast<unsigned char>(out[i])) & 0xFF] ^ (crc >> 8);
    qToBigEndian<quint32>(crc ^ 0xFFFFFFFFu, field);
    out.append(field, 4);
}

} // namespace

QByteArray opaquePng(const QImage& source) {
    const bool direct = source.format() == QImage::Format_RGB32 ||
                        source.format() == QImage::Format_ARGB32 ||
                        source.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage image = direct ? source : source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width(), height = image.height();
    if (width <= 0 || height <= 0)
        return {};
    // Each row: the filter type 0 (none), then red, green and blue of every pixel.
    QByteArray rows(qsizetype(height) * (1 + 3 * qsizetype(width)), Qt::Uninitialized);
    char* out = rows.data();
    for (int y = 0; y < height; ++y) {
        const auto* pixel = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        *out++ = 0;
        for (int x = 0; x < width; ++x) {
            *out++ = char(qRed(pixel[x]));
            *out++ = char(qGreen(pixel[x]));
            *out++ = char(qBlue(pixel[x]));
        }
    }
    // qCompress gives a zlib stream behind four bytes of length: the stream is what IDAT holds.
    QByteArray deflated = qCompress(rows, 1);
    rows = QByteArray();
    deflated.remove(0, 4);

    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // colour type: RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(deflated.size() + 64);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", deflated);
    appendChunk(png, "IEND", {});
    return png;
}
