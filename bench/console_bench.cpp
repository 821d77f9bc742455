// The console layer's hot paths: a whole dissolve without its sleeping, the key test
// that a program run makes after every instruction, and a full-screen window.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/console.h"
#include "platform/headless_backend.h"
#include "ui/windows.h"

namespace tivelka {
namespace {

// The headless back end on the real steady clock, as the terminal has it.
class SteadyClockBackend : public HeadlessBackend {
 public:
  uint64_t nowMicroseconds() override {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  }
};

// The fake clock sleeps at once, so this is the copying and presenting alone.
void dissolveWithoutSleeping(benchmark::State& state) {
  HeadlessBackend backend;
  backend.setClockStep(0);
  Console console(backend);
  for (int cell = 0; cell < kScreenCells; ++cell)
    console.state().backBuffer[cell] = makeCell('#', static_cast<TextAttr>(cell));
  for (auto _ : state) {
    console.dissolveToScreen();
    benchmark::DoNotOptimize(backend.screen());
  }
}
BENCHMARK(dissolveWithoutSleeping);

void keyPressedWhileRunning(benchmark::State& state) {
  SteadyClockBackend backend;
  Console console(backend);
  for (auto _ : state) benchmark::DoNotOptimize(console.keyPressed());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(keyPressedWhileRunning);

void fullScreenWindowOpenAndClose(benchmark::State& state) {
  HeadlessBackend backend;
  Console console(backend);
  WindowStack stack;
  Windows windows(console, stack);
  for (auto _ : state) {
    windows.openWindow(makeRect(0, 0, 79, 24));
    windows.drawShadow(kShadowAttr);
    windows.drawFrame(kFrameDouble, 0x7F);
    windows.clearWindow();
    windows.closeWindow();
  }
}
BENCHMARK(fullScreenWindowOpenAndClose);

}  // namespace
}  // namespace tivelka
