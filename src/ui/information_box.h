#pragma once
// Information boxes report and wait: a framed window with the shadow inside, the
// title " Информация " on its top frame row, the report inside and a prompt on its
// bottom frame row; any key closes it. Each box gives its place, colours and texts.
//
//   ScopedWindow window(windows, informationBoxLook(box));
//   ... write the report inside ...
//   awaitInformationBoxKey(windows, box);  // the box closes with `window`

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

// The box as a framed window; opened, its cleared interior is the current window.
FramedWindow informationBoxLook(const InformationBox& box);

// Writes the prompt and waits for any key.
void awaitInformationBoxKey(Windows& windows, const InformationBox& box);

}  // namespace tivelka
