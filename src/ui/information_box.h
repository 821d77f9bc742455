#pragma once
// Information boxes report and wait: a framed window with the shadow inside, the
// title " Информация " on its top frame row, the report inside and a prompt on its
// bottom frame row; any key closes it. Each box gives its place, colours and texts.
//
//   openInformationBox(windows, box);
//   ... write the report inside ...
//   awaitInformationBoxKey(windows, box);  // or windows.closeWindow() at once

#include <string_view>

#include "base/cp866.h"
#include "ui/windows.h"

namespace tivelka {

inline constexpr std::string_view kInformationTitle = " Информация "_cp866;

struct InformationBox {
  ScreenRect rect{};  // opened as it is; the shadow takes its right two columns and bottom row
  TextAttr frameAttr = 0x07;
  TextAttr titleAttr = 0x07;
  TextAttr bodyAttr = 0x07;
  TextAttr promptAttr = 0x07;
  int titleColumn = 0;  // in the interior
  std::string_view prompt{};  // code page 866
  int promptColumn = 0;     // counted like the interior's columns, on the bottom frame row
};

// Opens the box and clears its interior, which is then the current window. False
// (and nothing drawn) when there was no room to save the screen; the box must still
// be closed.
bool openInformationBox(Windows& windows, const InformationBox& box);

// Writes the prompt, waits for any key and closes the box.
void awaitInformationBoxKey(Windows& windows, const InformationBox& box);

}  // namespace tivelka
