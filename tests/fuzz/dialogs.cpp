// Any keys at all, pasted or typed, into the directories dialog and the warning box:
// no crash, every setting stays a terminated text inside its buffer, and each dialog
// gives back the screen and the window state exactly.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/headless_backend.h"
#include "base/named_keys.h"
#include "shell/application.h"
#include "screens/files/directories_window.h"
#include "ui/warning_box.h"

namespace {

constexpr uint8_t kScanCodes[] = {0,
                                  tivelka::scan::kEsc,
                                  tivelka::scan::kBackspace,
                                  tivelka::scan::kTab,
                                  tivelka::scan::kEnter,
                                  tivelka::scan::kHome,
                                  tivelka::scan::kLeft,
                                  tivelka::scan::kRight,
                                  tivelka::scan::kEnd,
                                  tivelka::scan::kDel,
                                  tivelka::scan::kUp,
                                  tivelka::scan::kF1};

bool settingSound(const tivelka::DirectorySetting& setting) {
  return tivelka::directoryText(setting).size() < setting.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tivelka::HeadlessBackend backend;
  tivelka::Application app(backend);
  tivelka::Windows windows = app.windows();
  // Each key is two bytes: the character, then the scan code's index (low bits) and
  // whether it was pasted (bit 7).
  for (size_t at = 0; at + 1 < size; at += 2) {
    tivelka::Key key{data[at], kScanCodes[(data[at + 1] & 0x7F) % std::size(kScanCodes)]};
    key.pasted = (data[at + 1] & 0x80) != 0;
    backend.pushKey(key);
  }
  backend.pushKey(tivelka::keys::kEsc);
  const tivelka::ScreenCells before = app.console.state().screen;
  const tivelka::WindowState stateBefore = app.console.window();
  for (int round = 0; backend.keysLeft() > 0; ++round) {
    if (round % 2 == 0)
      tivelka::runDirectoriesWindow(windows, app.directories);
    else
      tivelka::askWarning(windows, app.warningBoxes.leaveProgram);
    if (!settingSound(app.directories.sourceDirectory) ||
        !settingSound(app.directories.codeDirectory) || app.console.state().screen != before ||
        !(app.console.window() == stateBefore) || !app.windowStack.empty())
      std::abort();
  }
  return 0;
}
