#pragma once
// The application object: it owns the record of every subsystem for the whole run.

#include "editor/source_editor.h"
#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/hardware.h"
#include "ui/window_stack.h"
#include "ui/windows.h"

namespace tivelka {

struct Application {
  explicit Application(ConsoleBackend& backend) : console(backend) {}

  // The console and the window stack, for drawing windows.
  Windows windows() { return Windows(console, windowStack); }

  Console console;
  WindowStack windowStack;
  HardwareInfo hardware;
  SourceEditor sourceEditor;
};

}  // namespace tivelka
