// What the text editor costs per key in a text at its capacity, and what one typed
// character costs on a terminal.

#include <benchmark/benchmark.h>

#include <string>

#include "screens/editor/text_editor.h"
#include "platform/headless_backend.h"
#include "platform/sequences/terminal_renderer.h"
#include "shell/application.h"

namespace tivelka {
namespace {

// Lines of 60 characters up to `bytes` bytes before the terminator.
std::string sourceOfSize(int bytes) {
  std::string text;
  while (int(text.size()) + 2 < bytes) {
    text += std::string(size_t(std::min(60, bytes - 2 - int(text.size()))), 'A');
    text += "\r\n";
  }
  return text + char(kEndOfText);
}

struct BenchEditor {
  explicit BenchEditor(int bytes) {
    editor.reqSetText(sourceOfSize(bytes));
    editor.reqGoToOffset(size_t(bytes / 2));
  }
  // One activation: the keys, then F7 to hand control back.
  void keys(std::initializer_list<Key> script) {
    backend.pushKeys(script);
    backend.pushKey(keys::kF7);
    editor.edit();
  }
  HeadlessBackend backend;
  Application app{backend};
  TextEditor editor{app.sourceEditor, app.windows()};
};

// A character typed (and taken back) in the middle of a text at its capacity.
void BM_TypedCharacterInAFullText(benchmark::State& state) {
  BenchEditor bench(kTextCapacity - 1);
  for (auto _ : state) {
    bench.keys({keys::typed('x')});
    bench.keys({keys::kBackspace});
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_TypedCharacterInAFullText);

void BM_VerticalMoveInAFullText(benchmark::State& state) {
  BenchEditor bench(kTextCapacity);
  for (auto _ : state) {
    bench.keys({keys::kDown});
    bench.keys({keys::kUp});
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_VerticalMoveInAFullText);

// A terminal paste of a whole text: 20000 typed keys in one burst.
void BM_PasteOfAFullTextAsTypedKeys(benchmark::State& state) {
  BenchEditor bench(0);
  std::string pasted = sourceOfSize(kTextCapacity);
  pasted.pop_back();
  for (auto _ : state) {
    bench.editor.reqClear();
    for (char c : pasted) {
      if (c != '\n') bench.backend.pushKey(keys::typed(uint8_t(c)));
    }
    bench.backend.pushKey(keys::kF7);
    bench.editor.edit();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(pasted.size()));
}
BENCHMARK(BM_PasteOfAFullTextAsTypedKeys)->Unit(benchmark::kMillisecond);

// The bytes a terminal is sent for one typed character with the whole window shown.
void BM_TerminalBytesForATypedCharacter(benchmark::State& state) {
  BenchEditor bench(kTextCapacity - 1);
  editorRequest(bench.editor, reqDraw);
  TerminalRenderer renderer(TerminalKind::xterm);
  std::string out;
  bench.keys({});
  renderer.render(bench.backend.screen(), bench.backend.cursor(), out);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bench.keys({keys::typed('x')});
    out.clear();
    renderer.render(bench.backend.screen(), bench.backend.cursor(), out);
    bytes += out.size();
    bench.keys({keys::kBackspace});
    out.clear();
    renderer.render(bench.backend.screen(), bench.backend.cursor(), out);
  }
  state.counters["bytes/char"] = double(bytes) / double(state.iterations());
}
BENCHMARK(BM_TerminalBytesForATypedCharacter);

}  // namespace
}  // namespace tivelka
