// The screenshot's PNG read back by Qt's own reader is the frame, pixel for pixel, in each
// format a window's surface may have; the file is the compressed one a frame of flat colours
// should give.
#include "remote/pngimage.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage frame(QSize size, QImage::Format format) {
    QImage image(size, format);
    image.fill(QColor(0x30, 0x30, 0x30));
    QPainter p(&image);
    p.fillRect(QRect(7, 5, size.width() / 2, size.height() / 3), QColor(0x35, 0x5E, 0x3B));
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    p.fillRect(QRect(size.width() / 3, size.height() / 2, size.width() / 2, size.height() / 3),
               gradient);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size.width(), size.height()), Qt::AlignCenter, "23:59:58");
    return image;
}

TEST(OpaquePng, ReadsBackAsTheFrame) {
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB16}) {
        for (const QSize size : {QSize(1, 1), QSize(333, 77), QSize(1920, 1080)}) {
            const QImage image = frame(size, format);
            const QByteArray png = opaquePng(image);
            const QImage back = QImage::fromData(png, "PNG");
            ASSERT_EQ(back.size(), size) << format;
            const QImage expected = image.convertToFormat(QImage::Format_RGB32);
            const QImage got = back.convertToFormat(QImage::Format_RGB32);
            int different = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    different += (got.pixel(x, y) ^ expected.pixel(x, y)) & 0xFFFFFF ? 1 : 0;
            EXPECT_EQ(different, 0) << format << " " << size.width() << "x" << size.height();
            if (size.width() == 1920) {
                EXPECT_LT(png.size(), 1920 * 1080 * 3 / 20) << "compressed";
            }
        }
    }
}

TEST(OpaquePng, NullImageGivesNothing) {
    EXPECT_TRUE(opaquePng(QImage()).isEmpty());
}

} // namespace
