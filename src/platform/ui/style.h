// Styles: the look of a control kind, apart from the control's state. A style book holds them
// by name; each kind has a default name ("buttonstyle", "labelstyle", ...). The values here are
// a plain dark look; a theme replaces them by filling in the book.
#pragma once

#include "box.h"
#include "geometry.h"
#include "platform/text/textblock.h"

#include <QColor>
#include <QHash>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>

class QPainter;

namespace ui {

class Style {
public:
    virtual ~Style() = default;
};

struct PanelStyle : Style {
    Box body;
    static const PanelStyle& fallback();
};

struct LabelStyle : Style {
    TextSettings text;
    static const LabelStyle& fallback();
};

struct ButtonStyle : Style {
    ButtonStyle();

    Box body;
    Box innerFrame; // inset 1 on every side
    QColor hoverFill = QColor(0x68, 0x68, 0x68);
    int hoverFadeMs = 0; // how long the hover overlay takes to fade in fully
    Glow pressedGlow{QColor(0x20, 0x20, 0x20), 0.4f, 0.9f}; // inside, while pressed
    Glow focusGlow;                                         // outside, while focused
    TextSettings text{.color = QColor(0xE0, 0xE0, 0xE0), .horizontal = Qt::AlignHCenter};
    Margins textMargins{5, 2, 5, 2};
    float disabledOpacity = 0.6f;

    // The pens and brushes of one button's boxes, kept by the button.
    struct Caches {
        BoxPaintCache body, innerFrame, overlay;
    };
    // `hover` is how far the hover overlay has faded in, 0 to 1; it does not show while pressed.
    void paint(QPainter& painter, const QRectF& rect, float hover, bool pressed, bool focused,
               Caches& caches) const;
    static const ButtonStyle& fallback();
};

struct TabControlStyle : Style {
    TabControlStyle();

    Box body;
    float innerPadding = 2;
    float headerHeight = 26;
    static const TabControlStyle& fallback();
};

struct TabItemStyle : Style {
    TabItemStyle();

    Box header; // drawn in its own fill when neither selected nor under the pointer
    QColor selectedFill = QColor(0x25, 0x25, 0x25);
    QColor hoverFill = QColor(0x70, 0x70, 0x70); // not selected, pointer over it
    Margins selectedMargins{2, 0, -2, -1};
    Margins normalMargins{2, 2, -2, -1};
    TextSettings text{.color = Qt::white, .horizontal = Qt::AlignHCenter};
    Margins textMargins{15, 3, 16, 3};

    void paint(QPainter& painter, const QRectF& slot, bool selected, bool hovered,
               BoxPaintCache& cache) const;
    static const TabItemStyle& fallback();
};

struct ProgressBarStyle : Style {
    ProgressBarStyle();

    Box track;
    Box indicator; // inset 1 from the track, as wide as the value says
    static const ProgressBarStyle& fallback();
};

// Counts the changes of every style book and of the book any form names, so that what is worked
// out from styles (the opaque regions of controls) is worked out again.
quint64 styleChanges();
void noteStyleChange();

class StyleBook {
public:
    StyleBook();
    // Adds or replaces the style of that name; names compare without regard to case.
    template <class S> S& add(const QString& name) {
        auto style = std::make_unique<S>();
        S& ref = *style;
        m_styles.insert(name.toLower(), std::shared_ptr<Style>(std::move(style)));
        ++m_generation;
        noteStyleChange();
        return ref;
    }
    const Style* find(const QString& name) const;
    // Changes whenever a style is added or replaced, so controls know to look theirs up again.
    quint64 generation() const { return m_generation; }

private:
    quint64 m_generation = 0;
    QHash<QString, std::shared_ptr<Style>> m_styles;
};

} // namespace ui
