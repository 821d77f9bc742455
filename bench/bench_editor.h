#pragma once
// A text editor for the benchmarks: it holds a text and answers every request at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "editor/editor_port.h"

namespace tivelka {

class BenchEditor : public EditorPort {
 public:
  explicit BenchEditor(std::string text) : text_(std::move(text)) {}
  std::string_view reqTextAddress() override { return text_; }
  int reqCountLines() override { return 1000; }
  void reqGoToOffset(std::size_t) override {}
  void reqSetMessage(std::string_view) override {}
  uint16_t reqGetChanged() override { return 0xFFFF; }
  void reqSetChanged(uint16_t) override {}
  bool reqOfferSave() override { return true; }
  void reqClear() override {}
  void reqSetText(std::string) override {}
  void reqShowExecLine() override {}
  void reqRedrawText() override {}
  int32_t reqCursorLine() override { return 0; }
  int32_t reqTopLine() override { return 0; }
  void reqSetTopLine(int32_t) override {}
  std::vector<uint8_t> reqMarkedCells() override { return markedCells; }
  bool reqMarkLineOfCell(uint8_t, bool) override { return false; }
  bool reqTakeLineCells(LineCells) override { return false; }

  // The first cells of the marked lines, which runs in both views stop before.
  std::vector<uint8_t> markedCells;

 private:
  std::string text_;
};

}  // namespace tivelka
