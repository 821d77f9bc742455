#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <optional>

#include "platform/console.h"
#include "platform/web/browser_keys.h"
#include "base/cp866.h"

namespace tivelka {
namespace {

// The program runs in a worker of the page's (web/program_worker.js), which gives it
// `Module.tivelkaHost`: `write(bytes)` sends terminal output to the page, `input`
// queues the keystrokes' bytes as Uint8Arrays, `waitForInput(ms)` answers a promise
// that settles when input comes or after `ms` (never when negative),
// `waitForFrame(ms)` one that settles at the page's next animation frame or after
// `ms`, `bell()` rings, `ended()` tells that the program has ended.

EM_JS(void, hostWrite, (const char* bytes, int size), {
  Module.tivelkaHost.write(HEAPU8.slice(bytes, bytes + size));
});

// Each chunk of input is what the page sent for one key (or one paste). A chunk that
// is a lone ESC is the Esc key: the take stops after it and says so (`*loneEsc`), so
// that a quick next key can never make it the start of a sequence.
EM_JS(int, hostTakeInput, (char* buffer, int capacity, int* loneEsc), {
  const queue = Module.tivelkaHost.input;
  let taken = 0;
  HEAP32[loneEsc >> 2] = 0;
  while (queue.length > 0 && taken < capacity) {
    const chunk = queue[0];
    const count = Math.min(chunk.length, capacity - taken);
    HEAPU8.set(chunk.subarray(0, count), buffer + taken);
    taken += count;
    if (count == chunk.length)
      queue.shift();
    else
      queue[0] = chunk.subarray(count);
    if (chunk.length == 1 && chunk[0] == 0x1b) {
      HEAP32[loneEsc >> 2] = 1;
      break;
    }
  }
  return taken;
});

EM_ASYNC_JS(void, hostWaitForInput, (int timeoutMs), {
  await Module.tivelkaHost.waitForInput(timeoutMs);
});

// A message to ourselves runs as soon as the browser has done what is waiting,
// without the clamping of a timer.
EM_ASYNC_JS(void, hostYield, (), {
  if (!Module.tivelkaTurn) {
    const channel = new MessageChannel();
    Module.tivelkaTurn = { channel, resolve: null };
    channel.port1.onmessage = () => Module.tivelkaTurn.resolve();
  }
  await new Promise(resolve => {
    Module.tivelkaTurn.resolve = resolve;
    Module.tivelkaTurn.channel.port2.postMessage(0);
  });
});

// The page's next animation frame (a hidden tab has none: then after `timeoutMs`).
EM_ASYNC_JS(void, hostWaitForFrame, (int timeoutMs), {
  await Module.tivelkaHost.waitForFrame(timeoutMs);
});

EM_JS(void, hostBell, (), { Module.tivelkaHost.bell(); });

EM_JS(void, hostEnded, (), { Module.tivelkaHost.ended(); });

constexpr int kInputChunk = 4096;
// How long a wait for a frame lasts where the browser draws none.
constexpr int kHiddenTabFrameMilliseconds = 100;
// How much earlier than a deadline a frame may come and still end the wait for it.
constexpr uint64_t kFrameEarlinessMicroseconds = 4000;
// Every cell of the screen in colours of its own, as text.
constexpr std::size_t kFarewellCapacity = 64 * 1024;

int millisecondsUntil(std::optional<uint64_t> deadline, uint64_t now) {
  if (!deadline) return -1;
  if (*deadline <= now) return 0;
  return static_cast<int>((*deadline - now + 999) / 1000);
}

}  // namespace

WebBackend::WebBackend() : renderer_(TerminalKind::xterm, ColorDepth::direct) {
  // As on a terminal: no wrap at the last column, and pasted text marked as such, so
  // that a pasted line break never acts as Enter.
  std::string_view modes = "\x1b[?7l\x1b[?2004h";
  hostWrite(modes.data(), static_cast<int>(modes.size()));
}

void WebBackend::present(const ScreenCells& screen, const CursorView& cursor) {
  lastFrame_ = screen;
  output_.clear();
  renderer_.render(screen, cursor, output_);
  if (!output_.empty()) hostWrite(output_.data(), static_cast<int>(output_.size()));
}

bool WebBackend::keyWaiting() {
  giveBrowserATurnIfDue();
  readInput();
  decoder_.expire(nowMicroseconds());
  return decoder_.hasKey();
}

Key WebBackend::takeKey() {
  for (;;) {
    readInput();
    uint64_t now = nowMicroseconds();
    decoder_.expire(now);
    if (decoder_.hasKey()) return browserKey(decoder_.takeKey());
    hostWaitForInput(millisecondsUntil(decoder_.deadline(), now));
    turns_.waited(nowMicroseconds());
  }
}

uint64_t WebBackend::nowMicroseconds() {
  return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

// A wait of at most a frame (the dissolve's, between two of its presents) ends at an
// animation frame of the browser's, the first one near enough the deadline, so that
// each such present has a frame of its own; on a faster screen that is a later one.
void WebBackend::sleepUntil(uint64_t deadline) {
  uint64_t now = nowMicroseconds();
  if (now >= deadline) return;
  if (deadline - now > kPresentIntervalMicroseconds) {
    emscripten_sleep(static_cast<unsigned>((deadline - now + 999) / 1000));
  } else {
    do {
      hostWaitForFrame(kHiddenTabFrameMilliseconds);
    } while (nowMicroseconds() + kFrameEarlinessMicroseconds < deadline);
  }
  turns_.waited(nowMicroseconds());
}

void WebBackend::bell() { hostBell(); }

void WebBackend::endSession(std::string_view closingLine) {
  std::string text(kFarewellCapacity, '\0');
  ByteSink sink(text.data(), text.size());
  sink.append("\x1b[0m\x1b[2J\x1b[H\x1b[?25l");
  formatScreenText(lastFrame_, screenTextRowCount(lastFrame_), TerminalKind::xterm, sink);
  std::string line = cp866ToUtf8(closingLine);
  sink.append(line);
  sink.append("\r\n");
  hostWrite(sink.view().data(), static_cast<int>(sink.view().size()));
  hostEnded();
}

void WebBackend::readInput() {
  char bytes[kInputChunk];
  for (;;) {
    int loneEsc = 0;
    const int count = hostTakeInput(bytes, sizeof bytes, &loneEsc);
    if (count <= 0) return;
    decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count)), nowMicroseconds());
    if (!loneEsc) return;
    // The Esc key, whatever comes next: its wait for more bytes is over now.
    if (const std::optional<uint64_t> due = decoder_.deadline()) decoder_.expire(*due);
  }
}

void WebBackend::giveBrowserATurnIfDue() {
  const uint64_t now = nowMicroseconds();
  if (!turns_.due(now)) return;
  hostYield();
  turns_.turnTaken(now, nowMicroseconds());
}

}  // namespace tivelka
