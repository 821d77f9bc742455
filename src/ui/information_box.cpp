#include "ui/information_box.h"

namespace tivelka {

FramedWindow informationBoxLook(const InformationBox& box) {
  return {.rect = box.rect,
          .frameAttr = box.frameAttr,
          .titleAttr = box.titleAttr,
          .bodyAttr = box.bodyAttr,
          .title = kInformationTitle,
          .titleColumn = box.titleColumn};
}

void awaitInformationBoxKey(Windows& windows, const InformationBox& box) {
  Console& console = windows.console();
  // The frame row above the shadow row; interior columns start right of the frame.
  console.setTextAttr(box.promptAttr);
  console.gotoXY(box.rect.left + 1 + box.promptColumn, box.rect.bottom - 1);
  console.putText(box.prompt);
  console.readKeyPress();
}

}  // namespace tivelka
