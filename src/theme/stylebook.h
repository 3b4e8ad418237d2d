// The theme's style book: a dark graphite look with red accents and white text on a black wall,
// and the font every text of the system is drawn in unless it names its own.
#pragma once

#include "platform/ui/style.h"

#include <QString>

// Adds every style of the theme to `book`, replacing the book's plain defaults of the same
// names. Looks the font up, so a QGuiApplication must exist.
void fillStyleBook(ui::StyleBook& book);

// The Latin part of Inter built into the program ("Inter Latin"), else Inter where it is installed,
// else the system's default user-interface family. Characters outside the part come from
// fontconfig's fallback fonts.
QString defaultFontFamily();
