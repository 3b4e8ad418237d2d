// Text blocks: a changed text draws the pixels of the same text at rest, a text that changes
// again equals a whole paint, images are given back once not drawn and come back the same, zooms
// draw text at few scales, and texts of one setting share their font.
#include "../ui/paint_rig.h"

#include "platform/os/process.h"
#include "platform/text/textblock.h"
#include "platform/text/textroom.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/rectangle.h"
#include "platform/ui/window.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSysInfo>

#include <functional>
#include <vector>

namespace {

class TextBlockTest : public PaintRig {
protected:
    TextBlockTest() : PaintRig(QSize(200, 100), 1, QRectF(10, 10, 50, 50)) {}

    // A label of white text in the style's family.
    ui::Label& whiteLabel(const char* name, float x, float y, float w, float h) {
        ui::TextSettings s;
        s.color = Qt::white;
        auto& label = form.add<ui::Label>(name);
        label.setBounds(x, y, w, h);
        label.setTextSettings(s);
        label.setStyledSettings(ui::Styled::Family);
        return label;
    }
    // Two frames of `control`: from its second on, a text at rest is copied from its image.
    void paintTwice(ui::Control& control) {
        for (int pass = 0; pass < 2; ++pass) {
            control.invalidate();
            app.processMessages();
        }
    }
};

// A text that changed since its last frame shows the same pixels as once it rests and is copied
// from its image, whatever a wider text drawn the same way left behind. A clock's text is put
// together from its glyphs' tiles, without an image of its own; a line whose wide letters' ink
// boxes meet, which the tiles cannot give, is drawn into an image of its own. Where the test's
// font lacks the letters (under wine it draws a box for each, taller than the tiles' room), only
// the pixels are compared.
TEST_F(TextBlockTest, ChangedTextDrawsTheSamePixelsAsTextAtRest) {
    auto& ticking = whiteLabel("ticking", 70.4f, 10.3f, 125, 40);
    const QRect area(68, 8, 130, 44);
    const ui::TextRoom& room = window.textRoom();
    const bool hasLetters =
        QFontMetricsF(ui::makeFont(ticking.effectiveTextSettings())).inFont(QLatin1Char('1'));
    const struct {
        const char* text;
        bool fromTiles;
    } cases[] = {{"12:34:57", true}, {"XWWWWWWWWW", false}};
    for (const auto& c : cases) {
        ticking.setText("WWWWWWWWWW");
        app.processMessages();
        ticking.setText("WWWWWWWWWX");
        app.processMessages();
        const qsizetype held = ui::TextBlock::bytesHeld();
        const auto images = room.drawnBy(ui::TextRoute::Image);
        ticking.setText(c.text);
        app.processMessages();
        if (hasLetters && c.fromTiles) {
            EXPECT_LE(ui::TextBlock::bytesHeld(), held)
                << c.text << ": a text drawn once keeps an image";
        } else if (hasLetters) {
            EXPECT_GT(room.drawnBy(ui::TextRoute::Image), images) << c.text;
        }
        const QImage changed = window.image().copy(area);
        paintTwice(ticking);
        EXPECT_GT(ui::TextBlock::bytesHeld(), 0) << c.text << ": a text at rest keeps its image";
        EXPECT_EQ(window.image().copy(area), changed) << c.text;
    }
}

// A text out of view for long gives its images back, and draws the same pixels when it returns.
TEST_F(TextBlockTest, TextOutOfViewReleasesItsImagesAndComesBackTheSame) {
    auto& still = whiteLabel("still", 70, 10, 120, 30);
    still.setText("Static text");
    auto& ticking = whiteLabel("ticking", 70, 60, 120, 30);
    paintTwice(still);
    const QRect area(70, 10, 120, 30);
    const QImage before = window.image().copy(area);
    const qsizetype held = ui::HeldWhileDrawn::bytesHeld();
    ASSERT_GT(held, 0);

    still.setVisible(false);
    for (int n = 0; n < 60; ++n) {
        ticking.setText(QString::number(n % 10));
        app.processMessages();
    }
    EXPECT_LT(ui::HeldWhileDrawn::bytesHeld(), held) << "the hidden text still holds its image";

    still.setVisible(true);
    paintTwice(still);
    EXPECT_EQ(window.image().copy(area), before);
}

// A view at rest repaints a label a second: a text it no longer draws gives its images back
// after a few seconds, not after as many frames as a zoom keeps, while a text drawn in each of
// those frames keeps its own; the text released draws the same pixels when it returns.
TEST_F(TextBlockTest, TextNotDrawnForSecondsReleasesItsImagesAfterFewFrames) {
    auto& still = whiteLabel("still", 70, 10, 120, 30);
    still.setText("Static text");
    auto& kept = whiteLabel("kept", 70, 60, 120, 30);
    kept.setText("Drawn each frame");
    paintTwice(form);
    const QRect area(70, 10, 120, 30);
    const QImage before = window.image().copy(area);
    const qsizetype both = ui::HeldWhileDrawn::bytesHeld();

    still.setVisible(false);
    kept.invalidate();
    app.processMessages();
    const qsizetype afterHiding = ui::HeldWhileDrawn::bytesHeld();
    EXPECT_EQ(afterHiding, both) << "released in the first frame it was not drawn in";
    for (int second = 0; second < 3; ++second) {
        time.clock.advance(1000);
        kept.invalidate();
        app.processMessages();
    }
    const qsizetype afterSeconds = ui::HeldWhileDrawn::bytesHeld();
    EXPECT_LT(afterSeconds, both) << "the hidden text still holds its image after four frames";
    EXPECT_GT(afterSeconds, 0) << "the text drawn in each frame gave its image back";

    still.setVisible(true);
    paintTwice(still);
    EXPECT_EQ(window.image().copy(area), before);
    EXPECT_EQ(ui::HeldWhileDrawn::bytesHeld(), both);
}

// Images given back at rest return their pages to the system at once, however few: a view at
// rest keeps what it shows for minutes, and a tour's screens left behind must not stay resident
// as freed blocks inside the heap. Read from the resident memory after the allocator's trim.
TEST_F(TextBlockTest, ImagesReleasedAtRestGiveTheirPagesBackByTheResidentMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps freed memory in quarantine";
#endif
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        GTEST_SKIP() << "Windows' heap returns its pages by rules of its own; this reads the "
                        "trim of glibc's";
    // Three images of some 50 KB each, below the amount a zoom's releases wait for.
    std::vector<ui::Label*> large;
    for (int i = 0; i < 3; ++i) {
        auto& label = whiteLabel(qPrintable(QStringLiteral("large%1").arg(i)), 5, 5, 190, 90);
        ui::TextSettings s = label.textSettings();
        s.size = 60;
        label.setTextSettings(s);
        label.setText(QStringLiteral("WWW%1").arg(i));
        large.push_back(&label);
    }
    auto& ticking = whiteLabel("ticking", 5, 5, 20, 10);
    paintTwice(form);
    const qsizetype held = ui::HeldWhileDrawn::bytesHeld();
    ASSERT_GT(held, 100 * 1024);
    ASSERT_LT(held, 256 * 1024);
    // Taken after the images, so that what they leave is inside the heap, not at its top.
    std::vector<char> after(4096, 1);
    const auto before = qint64(os::residentMemoryBytes());

    for (ui::Label* label : large)
        label->setVisible(false);
    for (int second = 0; second < 4; ++second) {
        time.clock.advance(1000);
        ticking.setText(QString::number(second));
        app.processMessages();
    }
    ASSERT_LT(ui::HeldWhileDrawn::bytesHeld(), held / 4);
    EXPECT_LT(qint64(os::residentMemoryBytes()), before - held / 3)
        << "the released images' pages are still resident";
    EXPECT_EQ(after.back(), 1);
}

// A label whose text alone changes, again and again, is drawn over the pixels kept from under
// it, without a walk of the tree, where nothing else paints there; every frame equals a whole
// paint of the same tree, whatever changes under, over or beside it between its changes.
TEST_F(TextBlockTest, TextRepaintedInPlaceEqualsAWholePaint) {
    auto& parent = form.add<ui::Layout>("parent");
    parent.setBounds(0, 0, 120, 100);
    parent.setOpacity(0.8f);
    // The label reaches past its parent's clip, and over the red rectangle.
    parent.setClipChildren(true);
    auto& ticking = parent.add<ui::Label>("ticking");
    ticking.setBounds(20.5f, 20.25f, 130, 30);
    ui::TextSettings s;
    s.color = Qt::white;
    ticking.setTextSettings(s);
    ticking.setStyledSettings(ui::Styled::Family);
    auto& over = form.add<ui::Rectangle>("over");
    over.setBounds(90, 25, 40, 20);
    over.setFill(QColor(255, 255, 255, 100));
    over.setStroke(Qt::transparent, 0);
    over.setVisible(false);
    auto& beside = form.add<ui::Rectangle>("beside");
    beside.setBounds(160, 70, 20, 20);
    int tick = 0;
    const struct {
        const char* scene;
        std::function<void()> beforeTick;
        bool inPlace; // whether its later ticks are drawn in place
    } scenes[] = {
        {"alone", [] {}, true},
        {"beside a rectangle that changes in the same frames",
         [&] { beside.setFill(tick % 2 ? Qt::blue : Qt::green); }, true},
        {"the rectangle under it recoloured",
         [&] { rect->setFill(tick % 2 ? Qt::blue : Qt::green); }, false},
        {"a translucent rectangle over it", [&] { over.setVisible(true); }, false},
        {"the rectangle over it gone", [&] { over.setVisible(false); }, true},
        {"its parent fading", [&] { parent.setOpacity(0.8f - 0.05f * float(tick % 8)); }, false},
        {"moved", [&] { ticking.setPosition(21.5f + float(tick % 3), 20.25f); }, false},
        {"at rest again", [] {}, true},
    };
    for (const auto& scene : scenes) {
        const auto before = window.repaintsInPlace();
        for (int n = 0; n < 4; ++n, ++tick) {
            scene.beforeTick();
            // Texts of different widths: what a longer one drew is put back for a shorter one.
            ticking.setText((tick % 3 ? QStringLiteral("12:34:%1") : QStringLiteral("%1:5"))
                                .arg(tick % 60, 2, 10, QLatin1Char('0')));
            app.processMessages();
            EXPECT_EQ(window.image(), window.paintedWhole()) << scene.scene << ", tick " << n;
        }
        EXPECT_EQ(window.repaintsInPlace() > before, scene.inPlace) << scene.scene;
    }
    EXPECT_GT(window.keptBytes(), 0) << "no copy of the red and grey under it";
}

// A text repainted in place over pixels all of one colour (a clock on its tile) keeps no copy of
// them, and equals a whole paint.
TEST_F(TextBlockTest, TextRepaintedInPlaceOverOneColourKeepsNoCopyOfIt) {
    auto& tile = form.add<ui::Rectangle>("tile");
    tile.setBounds(5, 5, 190, 90);
    tile.setFill(QColor(0x2f, 0x5e, 0x3a));
    tile.setStroke(Qt::transparent, 0);
    auto& ticking = whiteLabel("ticking", 15.25f, 20.5f, 170, 60);
    ui::TextSettings s = ticking.textSettings();
    s.size = 36;
    ticking.setTextSettings(s);
    const auto before = window.repaintsInPlace();
    for (int tick = 0; tick < 5; ++tick) {
        ticking.setText(QStringLiteral("12:%1").arg(tick, 2, 10, QLatin1Char('0')));
        app.processMessages();
        EXPECT_EQ(window.image(), window.paintedWhole()) << "tick " << tick;
    }
    EXPECT_GT(window.repaintsInPlace(), before);
    EXPECT_EQ(window.keptBytes(), 0);
}

// Pixels of `image` within `area` that are not `background`.
int inkIn(const QImage& image, const QRect& area, QRgb background) {
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += image.pixel(x, y) != background;
    return ink;
}

class LargeTextTest : public PaintRig {
protected:
    LargeTextTest() : PaintRig(QSize(300, 300), 1, QRectF(0, 0, 1, 1)) {}
};

// Every glyph is drawn at each size the screens draw text at, from 720p to 3840 x 2160 (the
// clocks' 80 units and the wall titles' 96): with the painter's glyph cache raised past its 64
// pixels, Qt drew nothing of larger glyphs, and the clocks of a 4K wall were blank. The ink of
// each glyph is measured against its outline filled.
TEST_F(LargeTextTest, EveryGlyphIsDrawnAtEverySizeTheScreensUse) {
    const QRgb background = window.image().pixel(150, 150);
    auto& label = form.add<ui::Label>("large");
    label.setBounds(0, 0, 300, 300);
    label.setStyledSettings({});
    const QString glyphs = QStringLiteral("0123456789:W%-");
    int checked = 0;
    for (const QString& family : {QStringLiteral("DejaVu Sans"), QStringLiteral("Inter")}) {
        if (!QFontDatabase::families().contains(family))
            continue;
        for (const float size : {53.0f, 64.0f, 80.0f, 96.0f, 107.0f, 128.0f, 160.0f, 192.0f}) {
            ui::TextSettings s;
            s.family = family;
            s.size = size;
            s.color = Qt::white;
            label.setTextSettings(s);
            for (const QChar glyph : glyphs) {
                label.setText(QString(glyph));
                app.processMessages();
                QPainterPath outline;
                outline.addText(QPointF(20, 20 + size), ui::makeFont(s), QString(glyph));
                QImage filled(300, 300 + int(size), QImage::Format_RGB32);
                filled.fill(background);
                QPainter p(&filled);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(outline, Qt::white);
                p.end();
                const int drawn = inkIn(window.image(), window.image().rect(), background);
                const int expected = inkIn(filled, filled.rect(), background);
                EXPECT_GT(drawn, expected * 3 / 4) << qPrintable(family) << " " << size << " px, '"
                                                   << qPrintable(QString(glyph)) << "'";
                ++checked;
            }
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "neither DejaVu Sans nor Inter is installed";
}

TEST_F(TextBlockTest, ScaledLabelDrawsItsTextEnlarged) {
    auto& small = form.add<ui::Label>("small");
    small.setBounds(100, 0, 25, 25);
    small.setScale(4, 4);
    ui::TextSettings s;
    s.color = Qt::white;
    s.horizontal = Qt::AlignHCenter;
    small.setTextSettings(s);
    small.setStyledSettings(ui::Styled::Family);
    small.setText("W");
    app.processMessages();
    int white = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            white += at(x, y).lightness() > 200;
    EXPECT_GT(white, 100) << "a 12-unit glyph at scale 4 covers far more than 100 pixels";
}

// A zoom passes a text through a dozen scales each time, the same ones every time; the font
// engine keeps the glyphs of the last ten scales it drew at. Zooms in and out must draw the text
// at a few scales, not fill that cache with glyphs drawn at every scale a zoom passes: read
// from the allocator's count of the heap in use (mallinfo2 on Linux).
TEST_F(TextBlockTest, ZoomsDrawTextAtFewScalesByTheHeapInUse) {
    auto& label = whiteLabel("zoomed", 0, 0, 50, 25);
    ui::TextSettings s = label.textSettings();
    s.family = QStringLiteral("DejaVu Sans");
    s.size = 20;
    label.setTextSettings(s);
    label.setStyledSettings({});
    label.setText(
        "The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    auto zoom = [&](int from, int to) {
        const int step = from < to ? 1 : -1;
        for (int i = from; i != to + step; i += step) {
            const float scale = 0.25f + 0.0625f * float(i);
            label.setScale(scale, scale);
            app.processMessages();
        }
        app.runFor(500);
    };
    zoom(0, 0);
    const auto before = qint64(os::heapBytesInUse()) - ui::HeldWhileDrawn::bytesHeld();
    for (int round = 0; round < 3; ++round) {
        zoom(1, 12);
        zoom(11, 0);
    }
    const auto grown = qint64(os::heapBytesInUse()) - ui::HeldWhileDrawn::bytesHeld() - before;
    // Besides the images held: some 30 KB of glyphs drawn for these zooms; drawn at every scale
    // they pass, 140 KB.
    EXPECT_LT(grown, 64 * 1024);
}

// Each text keeps the font it lays out in; texts of one setting, hundreds on a tour's screens,
// must share one font rather than each hold a copy of it: read from the allocator's count of
// the heap in use (mallinfo2 on Linux).
TEST(TextFonts, TextsOfOneSettingShareTheirFontByTheHeapInUse) {
    ui::TextSettings s;
    s.family = QStringLiteral("DejaVu Sans");
    s.size = 13;
    s.bold = true;
    constexpr int kTexts = 300;
    std::vector<QFont> fonts;
    fonts.reserve(kTexts);
    fonts.push_back(ui::makeFont(s));
    const auto before = os::heapBytesInUse();
    while (fonts.size() < kTexts)
        fonts.push_back(ui::makeFont(s));
    const auto grown = qint64(os::heapBytesInUse()) - qint64(before);
    EXPECT_LT(grown, kTexts * 16);
    EXPECT_EQ(fonts.back(), ui::makeFont(s));
}

} // namespace
