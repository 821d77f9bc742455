#pragma once
// The About box: the product's name and version, with one Ok button. Enter, Esc and
// Tab all close it; the screen, cursor and window state come back as they were.

#include "ui/windows.h"

namespace tivelka {

void showAboutBox(Windows& windows);

}  // namespace tivelka
