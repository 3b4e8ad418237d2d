// Builds the overview's tile cards and keeps their corner labels at the top right.
#include "overview_tile.h"

#include <QFontMetricsF>

#include <cmath>

namespace {
constexpr float kCornerRight = 5; // the corner label's distance from the panel's right edge
constexpr float kHeaderHeight = 23;
constexpr float kCardMargin = 2;
constexpr QRgb kSilver = 0xFFC0C0C0;
} // namespace

void TilePanel::setCornerLabel(ui::Label& label, float top, float width, float height) {
    // Only the pointer is kept, so the label must stay alive as long as this panel is laid out;
    // buildTile makes it a child of the same panel. A second call replaces the first label.
    m_corner = &label;
    m_top = top;
    m_width = width;
    m_height = height;
    invalidateLayout();
}

void TilePanel::arrangeChildren() {
    // The base class lays out the children first, so the bounds set below are the last ones the
    // corner label gets in this step.
    ui::Panel::arrangeChildren();
    if (!m_corner)
        return;
    float w = m_width;
    float h = m_height;
    // A width of 0 or less replaces the given height as well. Both measures are rounded up, so a
    // text 41.3 wide gets 42 and its last glyph keeps its room.
    if (w <= 0) {
        const QFontMetricsF metrics(ui::makeFont(m_corner->effectiveTextSettings()));
        w = float(std::ceil(metrics.horizontalAdvance(m_corner->text())));
        h = float(std::ceil(metrics.height()));
    }
    // The right edge stays fixed and the label grows to the left: in a panel 200 wide, a label 42
    // wide starts at 200 - 5 - 42 = 153 and ends at 195.
    m_corner->setBounds(width() - kCornerRight - w, m_top, w, h);
}

void refitToText(ui::Label& label) {
    if (ui::Control* panel = label.parent())
        panel->invalidateLayout();
}

Tile buildTile(ui::GridPanelLayout& grid, int column, int row, const TileDesign& design) {
    // Value-initialised, so innerPanel and the unused entries of tabs stay nullptr unless set
    // below.
    Tile tile{};
    tile.panel = &grid.add<TilePanel>(QString::fromLatin1(design.panel));
    tile.panel->setStyleLookup(QStringLiteral("panelblank"));
    tile.panel->setMargins(design.margins);
    grid.setCell(*tile.panel, column, row);

    ui::Control* host = tile.panel;
    if (design.innerPanel) {
        tile.innerPanel = &tile.panel->add<ui::Panel>(QString::fromLatin1(design.innerPanel));
        tile.innerPanel->setStyleLookup(QStringLiteral("panelblank"));
        tile.innerPanel->setAlign(ui::Align::Client);
        host = tile.innerPanel;
    }

    tile.tabControl = &host->add<ui::TabControl>(QString::fromLatin1(design.tabControl));
    tile.tabControl->setAlign(ui::Align::Client);
    tile.tabControl->setStyleLookup(QStringLiteral("TabControlRoundStyle1"));
    tile.tabControl->setClipChildren(true);
    tile.tabControl->setTabHeight(kHeaderHeight);
    // Stops at the first unnamed entry or after three. The first entry must have a name, because
    // the card is added to tabs[0] without a check.
    for (std::size_t i = 0; i < design.tabs.size() && design.tabs[i].name; ++i) {
        auto& tab = tile.tabControl->add<ui::TabItem>(QString::fromLatin1(design.tabs[i].name));
        tab.setStyleLookup(QStringLiteral("TabItemRoundStyle1"));
        tab.setText(QString::fromLatin1(design.tabs[i].title));
        tile.tabs[i] = &tab;
    }
    tile.tabControl->setTabIndex(0);

    // The top-left corner stays square: it sits under the tab header.
    tile.card = &tile.tabs[0]->add<ui::Rectangle>(design.card ? QString::fromLatin1(design.card)
                                                              : tile.panel->name() +
                                                                    QStringLiteral("Card"));
    tile.card->setAlign(ui::Align::Contents);
    tile.card->setMargins(ui::Margins::all(kCardMargin));
    tile.card->setRadius(kCardRadius,
                         ui::Corner::TopRight | ui::Corner::BottomLeft | ui::Corner::BottomRight);
    tile.card->setFill(QColor::fromRgba(design.fill));

    tile.cornerLabel = &tile.panel->add<ui::Label>(QString::fromLatin1(design.cornerLabel));
    ui::TextSettings text;
    text.color = QColor::fromRgba(kSilver);
    text.horizontal = Qt::AlignRight;
    tile.cornerLabel->setTextSettings(text);
    // Colour and alignment are left out of this set, so the silver and the right alignment from
    // above apply.
    tile.cornerLabel->setStyledSettings(ui::Styled::Family | ui::Styled::Size |
                                        ui::Styled::FontStyle);
    tile.panel->setCornerLabel(*tile.cornerLabel, design.cornerTop, design.cornerWidth,
                               design.cornerHeight);
    return tile;
}
