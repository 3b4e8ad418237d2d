// The CO2 module screen: the common layout with a static cylinder picture on its first tab.
#pragma once

#include "modulescreen.h"

#include "platform/ui/rectangle.h"

class TCO21 : public TModuleScreen<8> {
public:
    TCO21(ModuleHost& host, const ui::StyleBook* styleBook);

    ui::Rectangle* TabItem1Background;
    ui::Panel* PanelCylinderFull;
    ui::Rectangle* FullCylinder;
    ui::Panel* PanelCylinderempty;
    ui::Rectangle* Rectangle1;
};
