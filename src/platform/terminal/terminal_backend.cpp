#include "platform/terminal/terminal_backend.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/emergency_cleanup.h"

namespace tivelka {
namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr int kMaxEmptyReads = 100;
// How often a program in the background looks whether it is in the foreground again.
constexpr int kBackgroundPollMs = 100;
// The window-manipulation request "resize the text area to 25 rows of 80 columns".
constexpr std::string_view kScreenSizeRequest = "\x1b[8;25;80t";

int millisecondsUntil(std::optional<uint64_t> deadline, uint64_t now) {
  if (!deadline) return -1;
  if (*deadline <= now) return 0;
  return static_cast<int>((*deadline - now + 999) / 1000);
}

}  // namespace

TerminalBackend::TerminalBackend(TerminalSession& session,
                                 std::chrono::milliseconds resizeAnswerWait)
    : session_(session),
      renderer_(session.kind(), session.settings().colors),
      decoder_(session.settings().escDelayMicros),
      resizeAnswerWait_(resizeAnswerWait) {
  session_.setEmergencyScreen(&lastFrame_);
  // Keys typed while the session asked the terminal about its modes.
  std::string typed = session_.takeTypedAhead();
  if (!typed.empty()) decoder_.feed(typed, nowMicroseconds(), session_.heldModifiers());
}

TerminalBackend::~TerminalBackend() { session_.setEmergencyScreen(nullptr); }

void TerminalBackend::present(const ScreenCells& screen, const CursorView& cursor) {
  lastFrame_ = screen;
  lastCursor_ = cursor;
  haveFrame_ = true;
  handleTerminalEvents();
  if (!session_.holdsTerminal()) return;  // drawn again when the program is back
  if (tooSmall())
    showNotice();
  else
    renderFrame();
}

bool TerminalBackend::keyWaiting() {
  handleTerminalEvents();
  if (!session_.holdsTerminal()) return false;
  if (tooSmall()) {
    readInput();
    takeKeysWhileTooSmall();
    return false;
  }
  if (!decoder_.hasKey()) readInput();
  decoder_.expire(nowMicroseconds());
  return decoder_.hasKey();
}

Key TerminalBackend::takeKey() {
  for (;;) {
    handleTerminalEvents();
    if (!session_.holdsTerminal()) {
      waitForInput(kBackgroundPollMs);
      continue;
    }
    uint64_t now = nowMicroseconds();
    decoder_.expire(now);
    if (tooSmall()) {
      takeKeysWhileTooSmall();
    } else if (decoder_.hasKey()) {
      return decoder_.takeKey();
    }
    waitForInput(millisecondsUntil(decoder_.deadline(), now));
  }
}

uint64_t TerminalBackend::nowMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

void TerminalBackend::sleepUntil(uint64_t deadline) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(deadline / 1'000'000);
  at.tv_nsec = static_cast<long>(deadline % 1'000'000) * 1000;
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

void TerminalBackend::bell() { session_.write("\a"); }

void TerminalBackend::handleTerminalEvents() {
  unsigned events = session_.takeEvents();
  if (!session_.holdsTerminal()) {
    if (!session_.retakeIfForeground()) return;
    events |= kTerminalResumed;
  }
  if (sizeKnown_ && events == 0) return;
  // What was typed before the terminal grew was typed while it was too small.
  if (sizeKnown_ && tooSmall() && session_.holdsTerminal()) {
    readInput();
    takeKeysWhileTooSmall();
  }
  size_ = session_.size();
  sizeKnown_ = true;
  if (tooSmall() && !resizeAsked_ && session_.kind() == TerminalKind::xterm) askForScreenSize();
  renderer_.invalidate();
  noticeShown_ = false;
  if (tooSmall())
    showNotice();
  else if (haveFrame_)
    renderFrame();
}

bool TerminalBackend::tooSmall() const {
  // A terminal that cannot tell its size is taken to be large enough.
  bool known = size_.columns > 0 && size_.rows > 0;
  return known && (size_.columns < kScreenColumns || size_.rows < kScreenRows);
}

void TerminalBackend::askForScreenSize() {
  resizeAsked_ = true;
  session_.write(kScreenSizeRequest);
  const uint64_t deadline = nowMicroseconds() + uint64_t(resizeAnswerWait_.count()) * 1000;
  // The new size comes with SIGWINCH, which wakes the wake pipe; the resize event
  // itself stays for the next look at the terminal's events.
  while (tooSmall()) {
    int left = millisecondsUntil(deadline, nowMicroseconds());
    if (left == 0) break;
    pollfd wake{session_.wakeFd(), POLLIN, 0};
    if (::poll(&wake, 1, left) > 0) session_.drainWake();
    size_ = session_.size();
  }
}

void TerminalBackend::showNotice() {
  if (noticeShown_) return;
  // A way out from now on leaves nothing in the terminal: the frames the program
  // draws meanwhile are never shown.
  session_.setEmergencyScreen(nullptr);
  session_.write(tooSmallNotice(size_.columns, size_.rows));
  noticeShown_ = true;
  renderer_.invalidate();
  decoder_.clear();
}

void TerminalBackend::renderFrame() {
  output_.clear();
  renderer_.render(lastFrame_, lastCursor_, output_);
  if (!output_.empty()) session_.write(output_);
  session_.setEmergencyScreen(&lastFrame_);
}

const ScreenCells* TerminalBackend::shownFrame() const {
  return noticeShown_ ? nullptr : &lastFrame_;
}

void TerminalBackend::takeKeysWhileTooSmall() {
  decoder_.expire(nowMicroseconds());
  while (decoder_.hasKey()) {
    Key key = decoder_.takeKey();
    bool altX = key.character == 0 && key.scanCode == scan::kAltX;
    bool ctrlC = key.character == 0x03;
    if (altX || ctrlC) endAtUsersRequest();
  }
}

// Only the notice is on the terminal, so nothing else is left in it. With anything
// unsaved the program ends as SIGTERM ends it, a text with unsaved changes saved
// first; otherwise the user has simply asked to leave, and status 0 says that nothing
// was lost.
void TerminalBackend::endAtUsersRequest() {
  if (workUnsaved()) session_.endAsTerminated(nullptr);
  session_.endAtUsersRequest();
}

void TerminalBackend::waitForInput(int timeoutMs) {
  // Input is not read in the background: reading would stop the program.
  bool reading = session_.holdsTerminal();
  pollfd watched[2] = {{session_.wakeFd(), POLLIN, 0}, {session_.inputFd(), POLLIN, 0}};
  if (::poll(watched, reading ? 2 : 1, timeoutMs) <= 0) return;  // timed out, or a signal came
  if (watched[0].revents != 0) session_.drainWake();
  if (reading && watched[1].revents != 0) readInput();
}

void TerminalBackend::readInput() {
  pollfd input{session_.inputFd(), POLLIN, 0};
  if (::poll(&input, 1, 0) <= 0) return;
  ssize_t count = 0;
  if (input.revents & POLLIN) {
    char bytes[kReadChunk];
    count = ::read(session_.inputFd(), bytes, sizeof bytes);
    if (count > 0) {
      emptyReads_ = 0;
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count)), nowMicroseconds(),
                    session_.heldModifiers());
      return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  }
  // A read can come back empty without the terminal being gone (the input was taken
  // while the program was stopped in the background); a hang-up says so, and so
  // does input that keeps being announced and never comes.
  bool gone = (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || count < 0 ||
              ++emptyReads_ > kMaxEmptyReads;
  if (gone) session_.endOnHangUp(shownFrame());
}

}  // namespace tivelka
