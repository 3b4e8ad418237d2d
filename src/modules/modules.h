// The sixteen module screens: one class each, built by the module screen template, and the
// global references through which every part of the system reaches them.
#pragma once

#include "modulescreen.h"

#include <memory>

using TLights1 = TModuleScreen<1>;
using TPacking1 = TModuleScreen<2>;
using TProduction1 = TModuleScreen<3>;
using TForecast1 = TModuleScreen<4>;
using TPower1 = TModuleScreen<5>;
using TLabour1 = TModuleScreen<6>;
using TImaging1 = TModuleScreen<7>;
class TCO21;
using TTemps1 = TModuleScreen<9>;
using TAlarms1 = TModuleScreen<10>;
using THistory1 = TModuleScreen<11>;
using TVents1 = TModuleScreen<12>;
using TIrrigation1 = TModuleScreen<13>;
using TFertigation1 = TModuleScreen<14>;
using TTanks1 = TModuleScreen<15>;
class TOverview1;

extern TLights1* Lights1;
extern TPacking1* Packing1;
extern TProduction1* Production1;
extern TForecast1* Forecast1;
extern TPower1* Power1;
extern TLabour1* Labour1;
extern TImaging1* Imaging1;
extern TCO21* CO21;
extern TTemps1* Temps1;
extern TAlarms1* Alarms1;
extern THistory1* History1;
extern TVents1* Vents1;
extern TIrrigation1* Irrigation1;
extern TFertigation1* Fertigation1;
extern TTanks1* Tanks1;
extern TOverview1* Overview1;

// Creates the module screen of a Section (1 to 16) and points its global reference at it.
std::unique_ptr<ModuleScreen> createModuleScreen(int section, ModuleHost& host,
                                                 const ui::StyleBook* styleBook);
