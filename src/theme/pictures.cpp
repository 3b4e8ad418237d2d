// The theme's pictures, drawn with QPainter into images with alpha, at any size: each is drawn in
// its own design's coordinates, stretched to the image. The About background, 2150 x 2150 by
// design (18 MB at that size), is drawn at the size its tab shows it.
#include "pictures.h"

#include "stylebook.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kDarkGreen = QColor::fromRgba(0xFF355E3B);
const QColor kGreen = QColor::fromRgba(0xFF45C611);

QImage transparentImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

constexpr QSize kCylinderSize(198, 896);
constexpr QSize kLogoSize(497, 298);
constexpr QSize kAboutSize(2150, 2150);

// Maps a picture's design coordinates onto an image of `size`.
void stretchDesign(QPainter& p, QSize design, QSize size) {
    p.scale(qreal(size.width()) / design.width(), qreal(size.height()) / design.height());
}

QFont pictureFont(int pixelSize) {
    QFont font(defaultFontFamily());
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// A brush shading a round body lit from the front left, across [left, right].
QBrush acrossGradient(qreal left, qreal right, const QGradientStops& stops) {
    QLinearGradient g(left, 0, right, 0);
    g.setStops(stops);
    return QBrush(g);
}

const QGradientStops& steelStops() {
    static const QGradientStops stops{
        {0, QColor(0x1E, 0x22, 0x25)},   {0.12, QColor(0x4B, 0x53, 0x5A)},
        {0.3, QColor(0xAA, 0xB3, 0xBA)}, {0.38, QColor(0xDF, 0xE5, 0xEA)},
        {0.5, QColor(0x8F, 0x98, 0x9F)}, {0.75, QColor(0x50, 0x58, 0x5E)},
        {1, QColor(0x1A, 0x1D, 0x20)}};
    return stops;
}

const QGradientStops& brassStops() {
    static const QGradientStops stops{{0, QColor(0x5A, 0x42, 0x12)},
                                      {0.25, QColor(0xA0, 0x7A, 0x2A)},
                                      {0.4, QColor(0xF2, 0xDC, 0x8A)},
                                      {0.55, QColor(0xD9, 0xB4, 0x4A)},
                                      {1, QColor(0x4E, 0x39, 0x0F)}};
    return stops;
}

void shadedBox(QPainter& p, const QRectF& r, qreal radius, const QGradientStops& stops) {
    p.setBrush(acrossGradient(r.left(), r.right(), stops));
    p.drawRoundedRect(r, radius, radius);
}

// A leaf along the x axis from -halfLength (stem end) to +halfLength (tip).
QPainterPath leafPath(qreal halfLength, qreal width) {
    const qreal l = halfLength, w = width;
    QPainterPath path(QPointF(-l, 0));
    path.cubicTo(-0.4 * l, -w, 0.4 * l, -0.9 * w, l, 0);
    path.cubicTo(0.4 * l, 0.9 * w, -0.4 * l, w, -l, 0);
    path.closeSubpath();
    return path;
}

// The midrib and `pairs` side veins of leafPath(halfLength, width), with the current pen.
void drawLeafVeins(QPainter& p, qreal halfLength, qreal width, int pairs) {
    const qreal l = halfLength;
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(-l, 0), QPointF(0.9 * l, 0));
    // The leaf is about 0.7 of its width high at a point x; veins end inside that.
    auto halfWidthAt = [&](qreal x) { return 0.7 * width * (1 - (x / l) * (x / l)); };
    for (int i = 1; i <= pairs; ++i) {
        const qreal x0 = -l + 2 * l * i / (pairs + 1);
        const qreal x1 = std::min(x0 + 0.25 * l, 0.95 * l);
        for (const qreal side : {-1.0, 1.0}) {
            QPainterPath vein(QPointF(x0, 0));
            vein.quadTo(x0 + 0.08 * l, side * 0.5 * halfWidthAt(x1), x1,
                        side * 0.8 * halfWidthAt(x1));
            p.drawPath(vein);
        }
    }
}

QImage drawCylinder(QSize size) {
    QImage image = transparentImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    stretchDesign(p, kCylinderSize, size);
    p.setPen(Qt::NoPen);

    // Valve: handwheel, spindle, brass body with its outlet and safety cap, the nut below.
    shadedBox(p, QRectF(91, 0, 16, 12), 3, steelStops());
    shadedBox(p, QRectF(44, 10, 110, 18), 8,
              {{0, QColor(0x30, 0x05, 0x05)},
               {0.35, QColor(0xB0, 0x20, 0x18)},
               {1, QColor(0x25, 0x04, 0x04)}});
    shadedBox(p, QRectF(92, 28, 14, 12), 2, steelStops());
    shadedBox(p, QRectF(128, 62, 48, 22), 4, brassStops());
    shadedBox(p, QRectF(160, 56, 24, 34), 3, brassStops());
    shadedBox(p, QRectF(50, 66, 22, 16), 3, brassStops());
    shadedBox(p, QRectF(70, 38, 58, 74), 6, brassStops());
    shadedBox(p, QRectF(76, 108, 46, 18), 3, steelStops());
    shadedBox(p, QRectF(66, 124, 66, 28), 3, steelStops());

    // The foot ring shows below the body's rounded base.
    shadedBox(p, QRectF(14, 870, 170, 26), 4, steelStops());

    QPainterPath body(QPointF(70, 150));
    body.lineTo(128, 150);
    body.cubicTo(170, 160, 193, 200, 193, 270);
    body.lineTo(193, 850);
    body.cubicTo(193, 872, 175, 880, 150, 882);
    body.lineTo(48, 882);
    body.cubicTo(23, 880, 5, 872, 5, 850);
    body.lineTo(5, 270);
    body.cubicTo(5, 200, 28, 160, 70, 150);
    body.closeSubpath();
    p.setBrush(acrossGradient(5, 193, steelStops()));
    p.drawPath(body);

    p.save();
    p.setClipPath(body);
    // The shoulder darkens towards the neck, which makes it read as a dome.
    QLinearGradient dome(0, 150, 0, 290);
    dome.setColorAt(0, QColor(0, 0, 0, 110));
    dome.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 150, 198, 140), dome);
    // The label band, shaded like the metal under it, with the gas named on it.
    const QRectF band(0, 420, 198, 140);
    p.fillRect(band, acrossGradient(5, 193,
                                    {{0, QColor(0x70, 0x70, 0x6A)},
                                     {0.35, QColor(0xF4, 0xF4, 0xEE)},
                                     {0.55, QColor(0xD8, 0xD8, 0xD0)},
                                     {1, QColor(0x5E, 0x5E, 0x58)}}));
    p.fillRect(QRectF(0, 420, 198, 3), QColor(0x20, 0x20, 0x20));
    p.fillRect(QRectF(0, 557, 198, 3), QColor(0x20, 0x20, 0x20));
    p.setPen(kDarkGreen);
    p.setFont(pictureFont(60));
    p.drawText(QRectF(0, 428, 198, 84), Qt::AlignCenter, QStringLiteral("CO\u2082"));
    p.setFont(pictureFont(15));
    p.drawText(QRectF(0, 510, 198, 36), Qt::AlignCenter, QStringLiteral("CARBON DIOXIDE"));
    p.restore();

    p.setPen(QPen(QColor(0x15, 0x18, 0x1A), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    return image;
}

QImage drawLogo(QSize size) {
    QImage image = transparentImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    stretchDesign(p, kLogoSize, size);

    // A greenhouse with a pointed glass roof and a leaf growing inside it.
    QPainterPath house(QPointF(158, 180));
    house.lineTo(158, 95);
    house.quadTo(160, 35, 248, 18);
    house.quadTo(336, 35, 338, 95);
    house.lineTo(338, 180);
    house.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8D, 0xDC, 0x6D, 90));
    p.drawPath(house);

    p.save();
    p.setClipPath(house);
    p.setPen(QPen(kDarkGreen, 5));
    for (const qreal x : {203.0, 248.0, 293.0})
        p.drawLine(QPointF(x, 18), QPointF(x, 180));
    p.drawLine(QPointF(158, 95), QPointF(338, 95));
    p.restore();

    p.save();
    p.translate(248, 128);
    p.rotate(-35);
    p.setBrush(kGreen);
    p.drawPath(leafPath(62, 34));
    p.setPen(QPen(kDarkGreen, 3, Qt::SolidLine, Qt::RoundCap));
    drawLeafVeins(p, 62, 34, 3);
    p.restore();

    p.setPen(QPen(kDarkGreen, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(house);
    p.drawLine(QPointF(128, 184), QPointF(368, 184));

    p.setPen(kDarkGreen);
    p.setFont(pictureFont(80));
    p.drawText(QRectF(0, 192, kLogoSize.width(), 100), Qt::AlignCenter, QStringLiteral("Verdane"));
    return image;
}

QImage drawAboutBackground(QSize size) {
    QImage image = transparentImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    stretchDesign(p, kAboutSize, size);
    const QPointF centre(kAboutSize.width() / 2.0, kAboutSize.height() / 2.0);

    p.setPen(QPen(QColor(255, 255, 255, 120), 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 1000, 1000);

    p.translate(centre);
    p.rotate(-45);
    const qreal l = 900, w = 430;
    p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-l - 160, 20), QPointF(-l, 0));
    p.setBrush(QColor(0xDF, 0xF5, 0xD0, 230));
    p.drawPath(leafPath(l, w));
    p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap));
    drawLeafVeins(p, l, w, 8);
    return image;
}

} // namespace

const ui::Picture& cylinderPicture() {
    static const ui::Picture picture(kCylinderSize, drawCylinder);
    return picture;
}

const ui::Picture& companyLogo() {
    static const ui::Picture picture(kLogoSize, drawLogo);
    return picture;
}

const ui::Picture& aboutBackground() {
    static const ui::Picture picture(kAboutSize, drawAboutBackground);
    return picture;
}
