// The styles of the theme with their exact colours and measures. Two button styles share one
// construction and differ only in colour; the unnamed defaults of tab controls and panels take
// the same palette, so a control that names no style still fits in.
#include "stylebook.h"

#include <QFontDatabase>
#include <QResource>

namespace {

using ui::Corner;

constexpr float kFontSize = 12;
const QColor kSilver = QColor::fromRgba(0xFFC0C0C0);

// The theme's font: the family of its texts, and its cut with tabular figures.
struct Families {
    QString text;
    QString tabular; // empty where there is none
};

QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

ui::TextSettings themeText(const Families& family, QColor color, Qt::Alignment horizontal) {
    ui::TextSettings t;
    t.family = family.text;
    t.tabularFamily = family.tabular;
    t.size = kFontSize;
    t.color = color;
    t.horizontal = horizontal;
    t.vertical = Qt::AlignVCenter;
    t.wordWrap = false;
    return t;
}

struct ButtonColours {
    QGradientStops gradient;
    bool upwards;
    QRgb outline;
    QRgb innerFrame;
    QRgb hover;
    QRgb focusGlow;
};

void makeButton(ui::ButtonStyle& s, const ButtonColours& c, const Families& family) {
    s.body.gradient = c.gradient;
    s.body.gradientUpwards = c.upwards;
    s.body.stroke = argb(c.outline);
    s.body.strokeWidth = 1;
    s.body.radius = 3;
    s.innerFrame.stroke = argb(c.innerFrame);
    s.innerFrame.radius = 3;
    s.hoverFill = argb(c.hover);
    s.hoverFadeMs = 200;
    s.pressedGlow = ui::Glow(argb(0xFF4F4848), 0.4f, 0.9f);
    s.focusGlow = ui::Glow(argb(c.focusGlow), 0.2f, 0.9f);
    s.text = themeText(family, argb(0xFFE0E0E0), Qt::AlignHCenter);
    s.textMargins = {5, 2, 5, 2};
}

// The tab body: its top-left corner stays square under the first header.
void makeTabControl(ui::TabControlStyle& s) {
    s.body.fill = argb(0xFF303030);
    s.body.stroke = kSilver;
    s.body.strokeWidth = 2;
    s.body.radius = 5;
    s.body.corners = Corner::TopRight | Corner::BottomLeft | Corner::BottomRight;
    s.innerPadding = 2;
    s.headerHeight = 30;
}

// Headers at the top of the body; the selected one stands 2 higher and all overlap the body
// by 1, so the body's outline does not cut them off.
void makeTabItem(ui::TabItemStyle& s, const Families& family) {
    s.header.fill = argb(0xFF565454);
    s.header.stroke = kSilver;
    s.header.strokeWidth = 2;
    s.header.radius = 5;
    s.header.corners = Corner::TopLeft | Corner::TopRight;
    s.selectedFill = argb(0xFF252525);
    s.hoverFill = argb(0xFFD40103);
    s.normalMargins = {2, 2, -2, -1};
    s.selectedMargins = {2, 0, -2, -1};
    s.text = themeText(family, Qt::white, Qt::AlignHCenter);
    s.textMargins = {15, 3, 16, 3};
}

// Registers the embedded faces of the wall's font and returns their families; empty when they
// cannot be used. Registered from the resource's bytes in place (embedded uncompressed), not
// from a copy: the font engine reads them where the program is mapped.
Families embeddedFamilies() {
    struct Face {
        const char* file;
        QString Families::*family;
    };
    const Face faces[] = {{":/fonts/InterLatin-Regular.otf", &Families::text},
                          {":/fonts/InterLatin-Bold.otf", &Families::text},
                          {":/fonts/InterLatinTabular-Regular.otf", &Families::tabular}};
    Families families;
    for (const Face& face : faces) {
        const QResource resource(QString::fromLatin1(face.file));
        if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
            return {};
        const int id = QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())));
        const QStringList registered = QFontDatabase::applicationFontFamilies(id);
        if (registered.isEmpty())
            return {};
        families.*face.family = registered.first();
    }
    return families;
}

const Families& themeFamilies() {
    static const Families families = [] {
        if (Families embedded = embeddedFamilies(); !embedded.text.isEmpty())
            return embedded;
        const QString inter = QStringLiteral("Inter");
        return Families{QFontDatabase::families().contains(inter)
                            ? inter
                            : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                        {}};
    }();
    return families;
}

} // namespace

QString defaultFontFamily() {
    return themeFamilies().text;
}

void fillStyleBook(ui::StyleBook& book) {
    const Families& family = themeFamilies();

    book.add<ui::PanelStyle>(QStringLiteral("panelblack")).body.fill = Qt::black;
    book.add<ui::PanelStyle>(QStringLiteral("panelblank"));
    auto& panel = book.add<ui::PanelStyle>(QStringLiteral("panelstyle"));
    panel.body.fill = argb(0xFF303030);
    panel.body.stroke = argb(0xFF3E3E3E);

    makeTabControl(book.add<ui::TabControlStyle>(QStringLiteral("TabControlRoundStyle1")));
    makeTabControl(book.add<ui::TabControlStyle>(QStringLiteral("tabcontrolstyle")));
    makeTabItem(book.add<ui::TabItemStyle>(QStringLiteral("TabItemRoundStyle1")), family);
    makeTabItem(book.add<ui::TabItemStyle>(QStringLiteral("tabitemstyle")), family);

    makeButton(book.add<ui::ButtonStyle>(QStringLiteral("buttonstyle")),
               {{{0, argb(0xFFE50600)}, {0.5, argb(0xFFBB0D00)}, {1, argb(0xFFB30C00)}},
                false,
                0xFFB10C00,
                0xFFDF0E0C,
                0xFFF50600,
                0xFFFA0300},
               family);
    // Bright at the bottom, navy at the top.
    makeButton(book.add<ui::ButtonStyle>(QStringLiteral("btnBlueStyle1")),
               {{{0, argb(0xFF0000FF)}, {0.5, argb(0xFF0000C0)}, {1, argb(0xFF000080)}},
                true,
                0xFF483D8B,
                0xFF483D8B,
                0xFF483D8B,
                0xFF483D8B},
               family);

    book.add<ui::LabelStyle>(QStringLiteral("labelstyle")).text =
        themeText(family, Qt::white, Qt::AlignLeft);

    // A lighter upper half ending in a sharp line at the middle over a plain green lower half.
    auto& progress = book.add<ui::ProgressBarStyle>(QStringLiteral("progressbarstyle"));
    progress.track.fill = argb(0xFF393939);
    progress.track.stroke = Qt::black;
    progress.track.strokeWidth = 1;
    progress.indicator.gradient = {
        {0, argb(0xFF45C611)}, {0.5, argb(0xFF8DDC6D)}, {0.5, argb(0xFF44C60F)}};
    progress.indicator.stroke = Qt::transparent;
}
