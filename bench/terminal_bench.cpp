// What presenting a frame costs on a terminal: the bytes sent and the time to work
// them out, for one changed cell, a whole new screen and a full dissolve.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>

#include "platform/sequences/key_decoder.h"
#include "platform/sequences/terminal_renderer.h"

namespace tivelka {
namespace {

// Every frame is rendered with this same cursor, so successive frames differ in their cells alone.
constexpr CursorView kCursor{10, 5, true, 6, 7};

// A busy screen: a menu bar, a framed window of Cyrillic text, a status line.
ScreenCells busyScreen(uint8_t seed) {
  // The array starts uninitialised; the two loops must reach all 2000 cells before it is returned.
  ScreenCells cells;
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column) {
      // Rows 0 and 24 get 70h, columns 0 to 65 of the rows between get 1Fh, and columns 66 to 79
      // get 3Eh.
      TextAttr attr = row == 0 || row == kScreenRows - 1 ? 0x70 : column < 66 ? 0x1F : 0x3E;
      // Stays within 80h to AFh, which are all Cyrillic letters. Row 1, column 3 gives 8Ah with
      // seed 0 and, since 7 + 3 + 17 = 27, 9Bh with seed 11h.
      uint8_t character = static_cast<uint8_t>(0x80 + (row * 7 + column + seed) % 48);
      if (column == 0 || column == 65) character = 0xBA;
      // The seed changes both halves of the attribute: with 11h, 1Fh becomes 0Eh. The frame
      // columns keep the character BAh under every seed, so only this makes their cells differ.
      cells[cellIndex(column, row)] = makeCell(character, static_cast<TextAttr>(attr ^ seed));
    }
  return cells;
}

// The divisor falls back to 1 so that a run without frames does not divide by zero. kAvgThreads
// averages the figure over the benchmark's threads instead of adding it up.
void reportBytes(benchmark::State& state, std::size_t bytes, std::size_t frames) {
  state.counters["bytes/frame"] =
      benchmark::Counter(double(bytes) / double(frames ? frames : 1), benchmark::Counter::kAvgThreads);
}

void BM_OneChangedCell(benchmark::State& state) {
  TerminalRenderer renderer(TerminalKind::xterm);
  ScreenCells screen = busyScreen(0);
  std::string out;
  // The first frame is drawn before the timed loop, so neither its time nor its bytes enter the
  // figures.
  renderer.render(screen, kCursor, out);
  std::size_t bytes = 0, frames = 0;
  int index = 0;
  for (auto _ : state) {
    // 997 shares no factor with 2000, so the index visits every cell once before repeating, in
    // long jumps: 997, 1994, 991 and so on.
    index = (index + 997) % kScreenCells;
    // Flipping the lowest character bit guarantees a change on every visit, 80h to 81h and back,
    // and leaves the attribute alone.
    screen[index] ^= 0x0001;
    out.clear();
    renderer.render(screen, kCursor, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    ++frames;
  }
  reportBytes(state, bytes, frames);
}
BENCHMARK(BM_OneChangedCell);

void BM_UnchangedFrame(benchmark::State& state) {
  TerminalRenderer renderer(TerminalKind::xterm);
  ScreenCells screen = busyScreen(0);
  std::string out;
  renderer.render(screen, kCursor, out);
  for (auto _ : state) {
    out.clear();
    renderer.render(screen, kCursor, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_UnchangedFrame);

// Two different busy screens in turn: every cell changes, and so does every colour.
void renderFullScreenChanges(benchmark::State& state, TerminalRenderer& renderer) {
  ScreenCells screens[2] = {busyScreen(0), busyScreen(0x11)};
  std::string out;
  std::size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    out.clear();
    // The frame count also selects the screen, so each frame replaces the other one. Nothing is
    // drawn beforehand: the first counted frame goes to a fresh renderer.
    renderer.render(screens[frames % 2], kCursor, out);
    benchmark::DoNotOptimize(out.data());
    bytes += out.size();
    ++frames;
  }
  reportBytes(state, bytes, frames);
}

void BM_FullScreenChange(benchmark::State& state) {
  TerminalRenderer renderer(state.range(0) ? TerminalKind::linuxConsole : TerminalKind::xterm);
  renderFullScreenChanges(state, renderer);
}
// Runs the benchmark twice, with linux 0 for xterm and linux 1 for the Linux console.
BENCHMARK(BM_FullScreenChange)->ArgName("linux")->Arg(0)->Arg(1);

void BM_FullScreenChangeDirectColor(benchmark::State& state) {
  TerminalRenderer renderer(TerminalKind::xterm, ColorDepth::direct);
  renderFullScreenChanges(state, renderer);
}
BENCHMARK(BM_FullScreenChangeDirectColor);

// 100 frames of 20 more cells each, in random order, as the dissolve shows them.
void BM_FullDissolve(benchmark::State& state) {
  std::array<int, kScreenCells> order;
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed repeats the same order from run to run with the same standard library.
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  ScreenCells targets[2] = {busyScreen(0), busyScreen(0x11)};
  TerminalRenderer renderer(TerminalKind::xterm);
  ScreenCells screen = targets[0];
  std::string out;
  renderer.render(screen, kCursor, out);
  std::size_t bytes = 0, dissolves = 0;
  for (auto _ : state) {
    // The screen starts as targets[0], so the first dissolve goes to targets[1], the second back
    // to targets[0]; the target is never the picture already shown.
    const ScreenCells& target = targets[(dissolves + 1) % 2];
    for (int pass = 0; pass < 100; ++pass) {
      // 100 passes of 20 take up all 2000 entries of the order, the last pass 1980 to 1999, so the
      // screen equals the target afterwards. Both numbers depend on kScreenCells.
      for (int i = pass * 20; i < pass * 20 + 20; ++i) screen[order[i]] = target[order[i]];
      out.clear();
      renderer.render(screen, kCursor, out);
      benchmark::DoNotOptimize(out.data());
      bytes += out.size();
    }
    ++dissolves;
  }
  state.counters["bytes/dissolve"] = double(bytes) / double(dissolves ? dissolves : 1);
  state.counters["bytes/frame"] = double(bytes) / double(dissolves ? dissolves * 100 : 1);
}
BENCHMARK(BM_FullDissolve);

// Decoding a pasted text of the largest size the editor takes.
void BM_DecodePaste(benchmark::State& state) {
  std::string paste = "\x1b[200~";
  while (paste.size() < 20000) paste += "Программа ЭВМ: LOAD 10\r\n";
  paste += "\x1b[201~";
  for (auto _ : state) {
    // A new decoder for each round keeps state from carrying over; its construction is part of the
    // measured time.
    KeyDecoder decoder;
    decoder.feed(paste, 0);
    std::size_t keys = 0;
    while (decoder.hasKey()) {
      benchmark::DoNotOptimize(decoder.takeKey());
      ++keys;
    }
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(paste.size()));
}
BENCHMARK(BM_DecodePaste);

}  // namespace
}  // namespace tivelka
