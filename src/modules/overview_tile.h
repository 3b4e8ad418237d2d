// The tile card of the overview screen: a transparent tile panel in a grid cell, a round tab
// control with one or more tabs, a coloured card on the first tab, and a small silver label at
// the panel's top right corner, beside the tab header.
#pragma once

#include "platform/ui/gridpanellayout.h"
#include "platform/ui/label.h"
#include "platform/ui/panel.h"
#include "platform/ui/rectangle.h"
#include "platform/ui/tabcontrol.h"

#include <QRgb>

#include <array>

// The corner radius of the overview's cards, the tiles' and the tab's own.
inline constexpr float kCardRadius = 5;

// A panel that keeps its corner label at its top right, however wide the panel becomes: the
// label is placed in the panel's own layout step, so a resized panel places it again. A label
// without a width of its own is measured to its text; a change of that text asks for the layout
// step again (see refitToText).
class TilePanel : public ui::Panel {
public:
    using ui::Panel::Panel;

    // A `width` of 0 sizes the label to its text, its height included.
    void setCornerLabel(ui::Label& label, float top, float width, float height);

protected:
    void arrangeChildren() override;

private:
    ui::Label* m_corner = nullptr;
    float m_top = 0;
    float m_width = 0;
    float m_height = 0;
};

// After a corner label's text changed: a label sized to its text is measured again.
void refitToText(ui::Label& label);

struct TileTab {
    const char* name = nullptr; // nullptr ends the list
    const char* title = nullptr;
};

struct TileDesign {
    const char* panel;
    ui::Margins margins;
    // A transparent panel between the tile panel and its tab control; nullptr for none.
    const char* innerPanel;
    const char* tabControl;
    std::array<TileTab, 3> tabs;
    const char* card; // nullptr: the panel's name followed by "Card"
    QRgb fill;
    const char* cornerLabel;
    float cornerTop;
    float cornerWidth; // 0: sized to its text
    float cornerHeight;
};

struct Tile {
    TilePanel* panel;
    ui::Panel* innerPanel; // nullptr when the design has none
    ui::TabControl* tabControl;
    std::array<ui::TabItem*, 3> tabs; // nullptr past the last tab
    ui::Rectangle* card;
    ui::Label* cornerLabel;
};

// Builds one tile in a cell of `grid`; every tile of the overview is made here.
Tile buildTile(ui::GridPanelLayout& grid, int column, int row, const TileDesign& design);
