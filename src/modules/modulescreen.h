// The module screen template: every module screen is a form whose root panel holds a tab
// control and, on the right, a navigation column of seventeen buttons. The form itself is never
// shown; the main window embeds the root panel in a cell of the wall.
#pragma once

#include "catalogue.h"
#include "modulehost.h"

#include "platform/ui/button.h"
#include "platform/ui/form.h"
#include "platform/ui/gridpanellayout.h"
#include "platform/ui/panel.h"
#include "platform/ui/tabcontrol.h"

#include <array>

class ModuleScreen : public ui::Form {
public:
    ModuleScreen(const ModuleInfo& info, ModuleHost& host, const ui::StyleBook* styleBook);

    const ModuleInfo& info() const { return m_info; }
    int section() const { return m_info.section; }
    ModuleHost& host() const { return m_host; }

    // Controls other parts address by name.
    ui::Panel* RootPanel;
    ui::TabControl* TabControl1;
    ui::TabItem* TabItem1;
    ui::GridPanelLayout* PanelNav1;
    std::array<ui::Button*, kNavButtonCount> btnNav{};

    // The click handler of all seventeen navigation buttons: passes the sender on to the main
    // window's navigation handler.
    void btnNav00Click(ui::Control& Sender);

private:
    const ModuleInfo& m_info;
    ModuleHost& m_host;
};

// One class per module screen, all built by this template from their catalogue row.
template <int Section> class TModuleScreen : public ModuleScreen {
public:
    TModuleScreen(ModuleHost& host, const ui::StyleBook* styleBook)
        : ModuleScreen(moduleInfo(Section), host, styleBook) {}
};
