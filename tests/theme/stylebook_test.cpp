// The theme's styles as they show on screen: controls that name a style of the filled book are
// painted in an offscreen window and their pixels carry the theme's colours, in every state.
#include "colours.h"
#include "manual_time.h"

#include "theme/stylebook.h"

#include "platform/ui/button.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/progressbar.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/window.h"

#include "support/wine.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace {

constexpr QRgb kGround = 0xFF808080;
constexpr QRgb kSilver = 0xFFC0C0C0;

class ThemedScreen : public ManualClockTest {
protected:
    ThemedScreen() : window(form, QSize(400, 300)) {
        fillStyleBook(book);
        form.setStyleBook(&book);
        form.setFill(QColor::fromRgba(kGround));
        window.show();
    }
    template <class T> T& add(const char* style, QRectF bounds) {
        T& control = form.add<T>();
        control.setStyleLookup(QString::fromLatin1(style));
        control.setBounds(float(bounds.x()), float(bounds.y()), float(bounds.width()),
                          float(bounds.height()));
        return control;
    }
    QRgb at(QPointF p) {
        app.processMessages();
        return window.image().pixel(p.toPoint());
    }
    // Moves the pointer and lets any fade run to its end.
    void pointTo(QPointF p) {
        window.pointerMove(p);
        app.runFor(300);
    }

    ui::StyleBook book;
    ui::Form form;
    ui::OffscreenWindow window;
};

TEST_F(ThemedScreen, BlackPanelsHideTheGroundAndBlankPanelsShowIt) {
    // Style names are looked up without regard to case.
    add<ui::Panel>("PanelBlack", {0, 0, 100, 100});
    add<ui::Panel>("PANELBLANK", {100, 0, 100, 100});
    EXPECT_TRUE(colourNear(at({50, 50}), 0xFF000000, 0));
    EXPECT_TRUE(colourNear(at({150, 50}), kGround, 0));
}

// Tall buttons, so the ends of the gradient can be read a few pixels from the edges.
TEST_F(ThemedScreen, ButtonBodiesRunTheirGradientsInsideTwoFrames) {
    struct Case {
        const char* style;
        QRgb top, middle, bottom, outline, innerFrame;
    };
    const Case cases[] = {
        {"", 0xFFE50600, 0xFFBB0D00, 0xFFB30C00, 0xFFB10C00, 0xFFDF0E0C},
        {"btnBlueStyle1", 0xFF000080, 0xFF0000C0, 0xFF0000FF, 0xFF483D8B, 0xFF483D8B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        add<ui::Button>(c.style, {20, 20, 60, 200});
        EXPECT_TRUE(colourNear(at({50, 23}), c.top, 6));
        EXPECT_TRUE(colourNear(at({50, 120}), c.middle, 2));
        EXPECT_TRUE(colourNear(at({50, 217}), c.bottom, 6));
        EXPECT_TRUE(colourNear(at({20, 120}), c.outline, 1));
        EXPECT_TRUE(colourNear(at({21, 120}), c.innerFrame, 1));
    }
}

TEST_F(ThemedScreen, HoverOverlayShowsWhilePointedAtButNotWhilePressed) {
    add<ui::Button>("buttonstyle", {20, 20, 60, 200});
    const QPointF centre(50, 120);
    pointTo(centre);
    EXPECT_TRUE(colourNear(at(centre), 0xFFF50600));
    // The body's outline keeps its colour under the overlay.
    EXPECT_TRUE(colourNear(at({20, 120}), 0xFFB10C00, 1));

    const QRgb edgeBefore = at({23, 120});
    window.pointerPress(centre);
    EXPECT_TRUE(colourNear(at(centre), 0xFFBB0D00, 2));
    // The dark inner glow shades the inside of the rim.
    EXPECT_LT(qRed(at({23, 120})), qRed(edgeBefore) - 20);
    window.pointerRelease(centre);

    pointTo({300, 250});
    EXPECT_TRUE(colourNear(at(centre), 0xFFBB0D00, 2));
}

TEST_F(ThemedScreen, ProgressIndicatorIsGreenOnTheTrackAndAsWideAsTheValue) {
    auto& bar = add<ui::ProgressBar>("", {20, 20, 200, 20});
    bar.setValue(40);
    EXPECT_TRUE(colourNear(at({60, 35}), 0xFF44C60F));
    EXPECT_TRUE(colourNear(at({170, 35}), 0xFF393939, 0));
    EXPECT_TRUE(colourNear(at({20, 30}), 0xFF000000, 0));
    // A lighter upper half that ends in a sharp line at the middle.
    EXPECT_TRUE(colourNear(at({60, 29}), 0xFF8DDC6D, 8));
    EXPECT_TRUE(colourNear(at({60, 31}), 0xFF44C60F));

    bar.setValue(80);
    EXPECT_TRUE(colourNear(at({170, 35}), 0xFF44C60F));
    EXPECT_TRUE(colourNear(at({200, 35}), 0xFF393939, 0));
}

class ThemedTabs : public ThemedScreen {
protected:
    ThemedTabs() : tabs(add<ui::TabControl>("TabControlRoundStyle1", {10, 10, 300, 200})) {
        for (const char* caption : {"First", "Second"}) {
            auto& tab = tabs.add<ui::TabItem>();
            tab.setStyleLookup(QStringLiteral("TabItemRoundStyle1"));
            tab.setText(QString::fromLatin1(caption));
        }
        app.processMessages();
    }
    // A point on a header's fill, left of its caption, `dy` below the top of its slot.
    QPointF onHeader(int index, qreal dy = 15) const {
        const QRectF slot = tabs.tab(index)->headerRect();
        return tabs.mapToWindow(QPointF(slot.left() + 8, slot.top() + dy));
    }

    ui::TabControl& tabs;
};

TEST_F(ThemedTabs, UnselectedHeaderTurnsRedOnlyWhilePointedAt) {
    EXPECT_TRUE(colourNear(at(onHeader(1)), 0xFF565454, 0));
    pointTo(onHeader(1));
    EXPECT_TRUE(colourNear(at(onHeader(1)), 0xFFD40103, 0));
    pointTo({350, 250});
    EXPECT_TRUE(colourNear(at(onHeader(1)), 0xFF565454, 0));
}

TEST_F(ThemedTabs, SelectedHeaderIsDarkInEveryStateAndStandsHigher) {
    EXPECT_TRUE(colourNear(at(onHeader(0)), 0xFF252525, 0));
    pointTo(onHeader(0));
    EXPECT_TRUE(colourNear(at(onHeader(0)), 0xFF252525, 0));
    // One unit below the top of the strip the selected header already shows its outline.
    EXPECT_TRUE(colourNear(at(onHeader(0, 1)), kSilver, 0));
    EXPECT_TRUE(colourNear(at(onHeader(1, 1)), kGround, 0));
}

TEST_F(ThemedTabs, BodyIsDarkWithASilverOutlineAndThreeRoundedCorners) {
    const float top = 10 + tabs.tabHeight();
    EXPECT_TRUE(colourNear(at({160, 150}), 0xFF303030, 0));
    EXPECT_TRUE(colourNear(at({11, 150}), kSilver, 0));
    EXPECT_TRUE(colourNear(at({308, 150}), kSilver, 0));
    // Square under the first header, rounded elsewhere.
    EXPECT_TRUE(colourNear(at({10, top}), kSilver, 0));
    EXPECT_TRUE(colourNear(at({309, top}), kGround, 0));
    EXPECT_TRUE(colourNear(at({10, 209}), kGround, 0));
    EXPECT_TRUE(colourNear(at({309, 209}), kGround, 0));
}

TEST_F(ThemedScreen, LabelTakesItsFamilyFromTheStyleWhenToldTo) {
    if (underWine())
        GTEST_SKIP() << "Qt under wine finds no family but the one built into the program "
                        "(DejaVu Serif in the prefix's Fonts folder is not found either)";
    struct Case {
        const char* family;
        ui::StyledSettings styled;
    };
    const Case cases[] = {{"DejaVu Serif", ui::Styled::Family}, // drawn in the style's family
                          {"Inter Latin", {}},
                          {"DejaVu Serif", {}}};
    std::vector<QRect> areas;
    for (const Case& c : cases) {
        const QRect area(10, 10 + 50 * int(areas.size()), 200, 40);
        auto& label = add<ui::Label>("", area);
        ui::TextSettings text;
        text.family = QString::fromLatin1(c.family);
        text.size = 24;
        label.setTextSettings(text);
        label.setStyledSettings(c.styled);
        label.setText(QStringLiteral("Verdane Wag"));
        areas.push_back(area);
    }
    app.processMessages();
    const QImage& image = window.image();
    ASSERT_EQ(defaultFontFamily(), QStringLiteral("Inter Latin"));
    EXPECT_EQ(image.copy(areas[0]), image.copy(areas[1]));
    EXPECT_NE(image.copy(areas[0]), image.copy(areas[2]));
}

TEST_F(ThemedScreen, LabelsAreWhiteByDefault) {
    auto& label = add<ui::Label>("", {10, 10, 200, 40});
    ui::TextSettings text;
    text.color = Qt::red;
    label.setTextSettings(text);
    label.setText(QStringLiteral("Verdane"));
    app.processMessages();
    const QImage area = window.image().copy(10, 10, 200, 40);
    int white = 0, reddish = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const QRgb p = area.pixel(x, y);
            white += p == 0xFFFFFFFF;
            reddish += qRed(p) > qGreen(p) + 16;
        }
    EXPECT_GT(white, 0);
    EXPECT_EQ(reddish, 0);
}

// The wall's font is the Latin part of Inter built into the program: every character of the
// system's own texts and of Western and Central European module names is in it, in both faces,
// so none of them is drawn from a fallback font.
TEST(EmbeddedFont, HoldsEveryCharacterTheWallsOwnTextsAndLatinNamesUse) {
    QString text;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        text += QChar(c);
    for (char16_t c = 0xA0; c <= 0x17F; ++c)
        if (c != 0x149) // deprecated, and in no face of Inter
            text += QChar(c);
    // CO2's subscript, the break opportunity put into long words, dashes, ellipsis, euro.
    text += QStringLiteral("\u2082\u200B\u2013\u2014\u2026\u20AC");
    for (const bool bold : {false, true}) {
        QFont font(defaultFontFamily());
        font.setBold(bold);
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_EQ(raw.familyName(), QStringLiteral("Inter Latin"));
        for (const QChar c : std::as_const(text))
            EXPECT_TRUE(raw.supportsCharacter(c))
                << "U+" << std::hex << int(c.unicode()) << " bold " << bold;
    }
}

// A name outside that part (Cyrillic, Greek) is still drawn, from a fallback font, not as the
// embedded font's empty boxes.
TEST(EmbeddedFont, CharactersOutsideItComeFromAFallbackFont) {
    if (underWine())
        GTEST_SKIP() << "wine's prefix has none of the fonts Qt falls back to on Windows "
                        "(Segoe UI, Arial, MS UI Gothic...)";
    QTextLayout layout(QStringLiteral("\u0422\u0435\u043F\u043B\u0438\u0446\u0430 \u03A9"),
                       QFont(defaultFontFamily()));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    bool fallback = false;
    for (const QGlyphRun& run : runs) {
        fallback |= run.rawFont().familyName() != QStringLiteral("Inter Latin");
        for (const quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << qPrintable(run.rawFont().familyName());
    }
    EXPECT_TRUE(fallback);
}

} // namespace
