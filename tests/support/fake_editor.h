#pragma once
// A text editor for tests of the screens that talk to it: it keeps its text and
// flags and logs the requests made of it.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_port.h"

namespace tivelka::test {

// An editor that keeps its text and flags and logs the requests made of it.
class FakeEditor : public EditorPort {
 public:
  std::string text = "\x1A";
  uint16_t changed = 0;
  bool offerSaveAnswer = true;
  std::vector<std::string> log;
  std::string message;
  std::vector<std::size_t> cursorMoves;
  std::function<void()> onGoToOffset;
  std::vector<int32_t> markedLines;
  int32_t cursorLine = 0;

  std::string_view reqTextAddress() override { return text; }
  int reqCountLines() override {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + text.find('\x1A'), '\r'));
  }
  void reqGoToOffset(std::size_t offset) override {
    log.push_back("goTo " + std::to_string(offset));
    cursorMoves.push_back(offset);
    if (onGoToOffset) onGoToOffset();
  }
  void reqSetMessage(std::string_view m) override {
    log.push_back("message");
    message = m;
  }
  uint16_t reqGetChanged() override { return changed; }
  void reqSetChanged(uint16_t flags) override {
    log.push_back("setChanged " + std::to_string(flags));
    changed = flags;
  }
  bool reqOfferSave() override {
    log.push_back("offerSave");
    return offerSaveAnswer;
  }
  void reqClear() override {
    log.push_back("clear");
    text = "\x1A";
    changed = 0;
  }
  void reqSetText(std::string t) override {
    log.push_back("setText");
    text = std::move(t);
  }
  void reqShowExecLine() override { log.push_back("showExecLine"); }
  void reqRedrawText() override { log.push_back("redrawText"); }
  std::vector<int32_t> reqMarkedLines() override { return markedLines; }
  int32_t reqCursorLine() override { return cursorLine; }
};

}  // namespace tivelka::test
