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
  int32_t cursorLine = 0;
  int32_t topLine = 0;
  // The first cells of the marked lines, and the cells that are some line's first
  // cell (a mark set on one in the code editor is that line's).
  std::vector<uint8_t> markedCells;
  std::vector<uint8_t> lineFirstCells;
  // What the last translation handed over, and what taking it answers.
  LineCells takenLineCells;
  bool marksDroppedOnTake = false;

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
  int32_t reqCursorLine() override { return cursorLine; }
  int32_t reqTopLine() override { return topLine; }
  void reqSetTopLine(int32_t line) override {
    log.push_back("topLine " + std::to_string(line));
    topLine = line;
  }
  std::vector<uint8_t> reqMarkedCells() override { return markedCells; }
  bool reqMarkLineOfCell(uint8_t cell, bool marked) override {
    if (std::find(lineFirstCells.begin(), lineFirstCells.end(), cell) == lineFirstCells.end())
      return false;
    markedCells.erase(std::remove(markedCells.begin(), markedCells.end(), cell), markedCells.end());
    if (marked)
      markedCells.insert(std::lower_bound(markedCells.begin(), markedCells.end(), cell), cell);
    return true;
  }
  bool reqTakeLineCells(LineCells cells) override {
    log.push_back("takeLineCells");
    takenLineCells = std::move(cells);
    return marksDroppedOnTake;
  }
};

}  // namespace tivelka::test
