#pragma once
// The whole system on a headless console: start-up in a temporary directory that is
// drive C: (with the dissolve table, directory settings pointing at C:\), a key
// script, and the frames shown at each key wait.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/headless_backend.h"
#include "files/formats/start_file.h"
#include "shell/application.h"
#include "support/fake_hardware_probe.h"
#include "support/temporary_directory.h"

namespace tivelka::test {

// Closes the About box at start-up.
inline constexpr std::string_view kPastAbout = "{Enter}";
// Alt-X answered ДА (the box starts on НЕТ).
inline constexpr std::string_view kLeave = "{AltX}{Left}{Enter}";

// The start-up directory: the test runs inside it.
class SystemDirectory {
 public:
  SystemDirectory();
  ~SystemDirectory();
  SystemDirectory(const SystemDirectory&) = delete;
  SystemDirectory& operator=(const SystemDirectory&) = delete;

  const TemporaryDirectory& drive() const { return drive_; }

 private:
  TemporaryDirectory drive_;
  std::filesystem::path previous_;
};

class SystemRun {
 public:
  SystemRun();
  SystemRun(const SystemRun&) = delete;
  SystemRun& operator=(const SystemRun&) = delete;

  // The exit status, or nothing when the script ran out with the system still running.
  std::optional<int> run(std::string_view script, const StartFile* startFile = nullptr);
  const ScreenCells& frame(std::size_t n) const { return backend.framesAtKeyWaits().at(n).screen; }
  const ScreenCells& lastFrame() const { return backend.framesAtKeyWaits().back().screen; }
  std::size_t frames() const { return backend.framesAtKeyWaits().size(); }

  HeadlessBackend backend;
  Application app{backend};
  FakeProbe probe;
};

}  // namespace tivelka::test
