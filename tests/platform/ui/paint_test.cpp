// Painting: pixels of a rendered frame, opacity down the tree, damage tracking that repaints
// only what changed, and what is skipped.
#include "paint_rig.h"

#include "platform/ui/form.h"
#include "platform/ui/panel.h"
#include "platform/ui/progressbar.h"
#include "platform/ui/rectangle.h"
#include "platform/ui/window.h"

#include <QLinearGradient>
#include <QPainter>

#include <functional>
#include <vector>

namespace {

class PaintTest : public PaintRig {
protected:
    PaintTest() : PaintRig(QSize(200, 100), 1, QRectF(10, 10, 50, 50)) {}
};

TEST_F(PaintTest, FrameShowsTheTree) {
    EXPECT_EQ(at(30, 30), QColor(Qt::red));
    EXPECT_EQ(at(100, 50), QColor(0x80, 0x80, 0x80));
}

TEST_F(PaintTest, OpacityMultipliesDownTheTree) {
    auto& parent = form.add<ui::Panel>("parent");
    parent.setBounds(100, 0, 100, 100);
    parent.setOpacity(0.5f);
    auto& child = parent.add<ui::Rectangle>("child");
    child.setBounds(0, 0, 100, 100);
    child.setFill(Qt::white);
    child.setStroke(Qt::transparent, 0);
    child.setOpacity(0.5f);
    app.processMessages();
    // A quarter of white over grey 128: 128 + (255 - 128) / 4.
    EXPECT_NEAR(at(150, 50).red(), 128 + 127 / 4, 2);
}

TEST_F(PaintTest, OnlyTheDamagedAreaIsRepainted) {
    // Scribble on the image behind the tree's back; a repaint of the rectangle alone must not
    // touch the scribble.
    QImage& image = const_cast<QImage&>(window.image());
    image.setPixelColor(150, 50, Qt::green);
    const auto frames = window.framesPainted();
    rect->setFill(Qt::blue);
    app.processMessages();
    EXPECT_EQ(window.framesPainted(), frames + 1);
    EXPECT_EQ(at(30, 30), QColor(Qt::blue));
    EXPECT_EQ(at(150, 50), QColor(Qt::green));
    app.processMessages();
    EXPECT_EQ(window.framesPainted(), frames + 1) << "nothing changed, nothing painted";
}

TEST_F(PaintTest, TheFullPaintSwitchRepaintsEverythingOnEveryFrame) {
    QImage& image = const_cast<QImage&>(window.image());
    image.setPixelColor(150, 50, Qt::green);
    ui::setFullPaint(true);
    rect->setFill(Qt::blue);
    app.processMessages();
    ui::setFullPaint(false);
    EXPECT_EQ(at(30, 30), QColor(Qt::blue));
    EXPECT_EQ(at(150, 50), QColor(0x80, 0x80, 0x80)) << "the scribble outside the damage is gone";
}

TEST_F(PaintTest, SettingTheSameValueDamagesNothing) {
    const auto frames = window.framesPainted();
    rect->setPosition(10, 10);
    rect->setOpacity(1);
    rect->setVisible(true);
    app.processMessages();
    EXPECT_EQ(window.framesPainted(), frames);
}

TEST_F(PaintTest, HiddenTransparentAndFoldedControlsAreNotDrawn) {
    struct Case {
        const char* what;
        std::function<void()> apply;
    };
    const Case cases[] = {
        {"hidden", [&] { rect->setVisible(false); }},
        {"transparent", [&] { rect->setOpacity(0); }},
        {"folded", [&] { rect->setWidth(0); }},
    };
    for (const Case& c : cases) {
        rect->setVisible(true);
        rect->setOpacity(1);
        rect->setWidth(50);
        app.processMessages();
        ASSERT_EQ(at(30, 30), QColor(Qt::red));
        c.apply();
        app.processMessages();
        EXPECT_EQ(at(30, 30), QColor(0x80, 0x80, 0x80)) << c.what;
    }
}

TEST_F(PaintTest, ProgressBarValueIsClippedAndFillsFromTheLeft) {
    auto& bar = form.add<ui::ProgressBar>("bar");
    bar.setBounds(0, 80, 200, 20);
    bar.setMax(100);
    bar.setValue(250);
    EXPECT_EQ(bar.value(), 100);
    bar.setValue(50);
    app.processMessages();
    const QColor track = at(150, 90);
    const QColor indicator = at(50, 90);
    EXPECT_NE(track, indicator);
    EXPECT_EQ(at(98, 90), indicator);
    EXPECT_EQ(at(102, 90), track);
}

// A picture out of view for long gives its image back, kept at its own size or drawn at the size
// shown, and draws the same pixels when it returns.
TEST_F(PaintTest, PictureOutOfViewReleasesItsImageAndComesBackTheSame) {
    const ui::Picture picture(QSize(60, 40), [](QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size.width() / 60.0, size.height() / 40.0);
        QLinearGradient g(0, 0, 60, 0);
        g.setColorAt(0, Qt::blue);
        g.setColorAt(1, QColor(255, 200, 0, 128));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(3, 2, 53, 35));
        return image;
    });
    auto& ticking = form.add<ui::Rectangle>("ticking");
    ticking.setBounds(150, 80, 10, 10);
    auto& shown = form.add<ui::Rectangle>("shown");
    shown.setBounds(70, 10, 90, 60);
    const QRect area(70, 10, 90, 60);
    for (const auto mode :
         {ui::Rectangle::PictureMode::OwnSize, ui::Rectangle::PictureMode::Stretch}) {
        shown.setPicture(&picture, mode);
        app.processMessages();
        const QImage before = window.image().copy(area);
        const qsizetype held = ui::HeldWhileDrawn::bytesHeld();
        ASSERT_GT(held, 0);

        shown.setVisible(false);
        for (int n = 0; n < 60; ++n) {
            ticking.setFill(n % 2 ? Qt::white : Qt::black);
            app.processMessages();
        }
        EXPECT_LE(ui::HeldWhileDrawn::bytesHeld(), held - 60 * 40 * 4)
            << "the hidden picture still holds its image";

        shown.setVisible(true);
        app.processMessages();
        EXPECT_EQ(window.image().copy(area), before);
    }
}

} // namespace
