// The module catalogue: the one table that ties each Section (1 to 16) to its names, its cell
// of the wall, the navigation button that leads to it and its screensaver slot. Everything that
// handles a module by number reads it from here.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

struct ModuleInfo {
    std::int32_t section;
    const char* stem;       // the name stem: Lights -> TLights1, Lights1, Lights1Panel, ...
    std::int32_t cellTag;   // 10 x row + column of its cell
    std::int32_t navButton; // number k of btnNavk that leads to it
    std::int32_t slot;      // its screensaver slot, -1 for none
    const char* tabCaption; // the first tab's caption until the database names the module

    QString className() const { return QStringLiteral("T%1").arg(instanceName()); }
    QString instanceName() const { return QString::fromLatin1(stem) + QLatin1Char('1'); }
    QString rootPanelName() const { return instanceName() + QStringLiteral("Panel"); }
    QString wallLabelName() const { return instanceName() + QStringLiteral("Label"); }
};

inline constexpr int kModuleCount = 16;
inline constexpr int kNavButtonCount = 17;
inline constexpr int kOverviewSection = 16;
inline constexpr int kWallSection = 0;
// The grid's scale when the whole wall fills the window; at scale 1 one cell does.
inline constexpr float kWallScale = 0.25f;

// In Section order, which is also the order in which the module screens are created.
inline constexpr std::array<ModuleInfo, kModuleCount> kCatalogue{{
    {1, "Lights", 12, 5, 0, "Lighting"},
    {2, "Packing", 14, 13, 1, "Packing"},
    {3, "Production", 24, 14, 2, "Production"},
    {4, "Forecast", 34, 15, 3, "Forecast"},
    {5, "Power", 22, 6, 4, "Power"},
    {6, "Labour", 44, 16, 5, "Labour"},
    {7, "Imaging", 23, 10, 6, "Imaging"},
    {8, "CO2", 42, 8, 7, "CO2"},
    {9, "Temps", 32, 7, 8, "Temps"},
    {10, "Alarms", 13, 9, 9, "Alerts"},
    {11, "History", 33, 11, 10, "History"},
    {12, "Vents", 21, 2, 11, "Climate"},
    {13, "Irrigation", 31, 3, 12, "Irrigation"},
    {14, "Fertigation", 41, 4, 13, "Fertigation"},
    {15, "Tanks", 43, 12, 14, "Tanks"},
    {16, "Overview", 11, 1, -1, "Overview"},
}};

// The wall order: cells column by column, each column top to bottom.
inline constexpr std::array<std::int32_t, kModuleCount> kWallOrder{11, 21, 31, 41, 12, 22, 32, 42,
                                                                   13, 23, 33, 43, 14, 24, 34, 44};

constexpr const ModuleInfo& moduleInfo(int section) {
    return kCatalogue[std::size_t(section - 1)];
}

constexpr const ModuleInfo& moduleInCell(std::int32_t cellTag) {
    for (const ModuleInfo& m : kCatalogue)
        if (m.cellTag == cellTag)
            return m;
    return kCatalogue[0]; // unreachable for the sixteen cells of the wall
}

constexpr int cellRow(std::int32_t cellTag) {
    return cellTag / 10;
}
constexpr int cellColumn(std::int32_t cellTag) {
    return cellTag % 10;
}

// The Section that navigation button k leads to: 0 (the wall) for k = 0, otherwise the module
// in the k-th cell of the wall order.
constexpr std::int32_t navTarget(int k) {
    return k == 0 ? kWallSection : moduleInCell(kWallOrder[std::size_t(k - 1)]).section;
}

// The screensaver slot of Sections 1 to 15 is Section - 1; the overview has none.
constexpr int screensaverSlot(int section) {
    return moduleInfo(section).slot;
}
