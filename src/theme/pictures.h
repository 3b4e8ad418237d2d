// The pictures of the theme, drawn by our own code at their own size on first use and kept, or
// at the size a stretched picture is shown at: the CO2 cylinder, the company logo and the
// background of the About tab.
#pragma once

#include "platform/ui/rectangle.h"

// An upright gas cylinder with its valve, 198 x 896 pixels, transparent around it.
const ui::Picture& cylinderPicture();
// A greenhouse with a leaf over the word "Verdane", 497 x 298 pixels, transparent ground.
const ui::Picture& companyLogo();
// A large pale leaf, 2150 x 2150 pixels, meant to be shown faint over a dark tab.
const ui::Picture& aboutBackground();
