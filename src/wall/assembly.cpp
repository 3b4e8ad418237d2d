// Wall assembly: every module screen's root panel goes into its cell with its wall label in
// front, and the navigation buttons of all screens get their targets. Nothing moves afterwards;
// zooming only pans and scales the whole grid.
#include "verdane.h"

void TVerdane1::AssembleWall() {
    ModuleScreen& lights = screen(1);
    lights.btnNav[0]->setTag(kWallSection);
    for (std::size_t k = 0; k < kWallOrder.size(); ++k) {
        ui::Panel& c = cell(kWallOrder[k]);
        const ModuleInfo& m = moduleInCell(c.tag());
        ModuleScreen& s = screen(m.section);
        ui::Label& label = wallLabel(m.section);
        label.setText({});
        label.setTag(m.section);
        s.RootPanel->setVisible(false);
        s.RootPanel->setParent(c);
        s.PanelNav1->setWidth(0);
        label.setParent(*s.RootPanel->parent());
        label.setHitTest(false);
        label.bringToFront();
        label.setOpacity(float(UI_Label_Opacity_Visible));
        s.TabControl1->setActiveTab(*s.TabItem1);
        lights.btnNav[k + 1]->setTag(label.tag());
    }
    for (ui::Button* b : lights.btnNav) {
        b->setText({});
        b->setEnabled(false);
    }
    for (const ModuleInfo& m : kCatalogue) {
        if (m.section == lights.section())
            continue;
        ModuleScreen& s = screen(m.section);
        for (std::size_t k = 0; k < s.btnNav.size(); ++k) {
            s.btnNav[k]->setText({});
            s.btnNav[k]->setTag(lights.btnNav[k]->tag());
            s.btnNav[k]->setEnabled(false);
        }
    }
}

void TVerdane1::FormShow() {
    MainGrid->setPosition(0, 0);
    LayOutWall();
}

void TVerdane1::LayOutWall() {
    MainGrid->setSize(width() / kWallScale, height() / kWallScale);
}

void TVerdane1::ShowCurrentAlertCount(int count) {
    lblOverviewAlerts->setText(
        count > 0 ? QStringLiteral("%1 current alert%2").arg(count).arg(count == 1 ? "" : "s")
                  : QString());
    lblOverviewAlerts->setVisible(count > 0);
}
