#pragma once
// The main screen's run side for tests of runs and stepping: a back end whose keys
// arrive at given moments of its fake clock and which keeps every frame it shows.

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp866.h"
#include "platform/headless_backend.h"
#include "screens/machine/display_board.h"
#include "screens/machine/run_control.h"
#include "shell/application.h"
#include "support/fake_editor.h"
#include "support/screen_text.h"

namespace tivelka::test {

// Keys that arrive at given moments of the fake clock; every frame presented is kept.
class RunBackend : public HeadlessBackend {
 public:
  void keyAt(uint64_t time, Key key) { arrivals_.push_back({time, key}); }
  // Keys that arrive long after any run here has ended by itself, one for each
  // later wait.
  static constexpr uint64_t kAfterRuns = 1'000'000'000'000;
  void keysLater(std::initializer_list<Key> keys) {
    for (Key key : keys) arrivals_.push_back({clock() + kAfterRuns, key});
  }

  // Keys that arrive one after another, each long after the one before, so that a
  // run started between them has ended or stopped before the next comes.
  void keysApart(std::initializer_list<Key> keys) {
    uint64_t at = arrivals_.empty() ? clock() : arrivals_.back().time;
    for (Key key : keys) arrivals_.push_back({at += kAfterRuns, key});
  }

  // A key script as HeadlessBackend::typeScript takes it, its keys apart as
  // keysApart's; answers how many keys have been scripted so far, which is the number
  // of the read that comes after the last of them.
  std::size_t scriptApart(std::string_view cp866) {
    typeScript(cp866);
    while (keysLeft() > 0) keysApart({HeadlessBackend::takeKey()});
    return arrivals_.size() + framesAtReads.size();
  }

  bool keyWaiting() override {
    return !arrivals_.empty() && clock() >= arrivals_.front().time;
  }
  Key takeKey() override {
    if (arrivals_.empty()) throw KeyScriptExhausted();
    if (clock() < arrivals_.front().time) {
      readsBeforeArrival.push_back(clock());
      advanceClock(arrivals_.front().time - clock());
    }
    framesAtReads.push_back(frames.empty() ? ShownFrame{} : frames.back());
    const Key key = arrivals_.front().key;
    arrivals_.pop_front();
    return key;
  }
  void present(const ScreenCells& screen, const CursorView& cursor) override {
    HeadlessBackend::present(screen, cursor);
    frames.push_back({screen, cursor});
  }

  std::vector<ShownFrame> frames;         // at every present
  std::vector<ShownFrame> framesAtReads;  // the last frame shown when a key was read
  std::vector<uint64_t> readsBeforeArrival;

 private:
  struct Arrival {
    uint64_t time;
    Key key;
  };
  std::deque<Arrival> arrivals_;
};

// The main screen's run side: processor window, board and (for code view) the
// memory editor, over a recording back end.
struct RunRig {
  RunBackend backend;
  Application app{backend};
  Windows windows = app.windows();
  MachineState machine;
  RunRecord runRecord;
  MemoryEditor memoryEditor;
  test::FakeEditor editor;
  Breakpoints breakpoints;
  RunContext context{windows, machine, runRecord, memoryEditor, editor,
                     app.warningBoxes.notTranslated, breakpoints};

  explicit RunRig(bool drawEveryChange = false) {
    runRecord.drawEveryChange = drawEveryChange;
    app.console.state().screen.fill(makeCell('x', 0x1E));
    drawProcessorWindow(windows);
    drawDisplayBoard(windows);
    drawCodeView();
  }
  // The memory editor's window as the code view shows it, its marks and the text's.
  void drawCodeView() {
    drawMemoryEditor(windows, memoryEditor, machine.memory, markedCells(breakpoints, editor));
  }
  // The program from cell 10h on; cell 0 points there.
  void load(std::initializer_list<uint16_t> program, std::initializer_list<std::pair<int, uint16_t>> data = {}) {
    machine.memory[0] = 0x010;
    int at = 0x10;
    for (uint16_t word : program) machine.memory[at++] = word;
    for (auto [cell, word] : data) machine.memory[cell] = word;
  }
  // A line on the board before the run, as an earlier run would have left it.
  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    runRecord.board.output(operation, accumulator);
    drawBoardLines(app.console, runRecord.board);
  }
  const ScreenCells& screen() const { return app.console.state().screen; }
  const ShownFrame& frameAtRead(std::size_t n) const { return backend.framesAtReads.at(n); }
};

inline std::string boardLine(const ScreenCells& shown, int row) { return rowText(shown, 2 + row, 67, 12); }
inline std::string shortMessage(const ScreenCells& shown) { return rowText(shown, 21, 45, 19); }
inline std::string padded(std::string_view cp866, std::size_t width) {
  std::string text(cp866);
  text.resize(width, ' ');
  return cp866ToUtf8(text);
}
inline std::string cp866Of(const char* utf8) {
  std::string text;
  utf8ToCp866(utf8, text);
  return text;
}
inline std::string repeated(const char* glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

}  // namespace tivelka::test
