#pragma once
// The application object: it owns the record of every subsystem for the whole run.

#include "files/file_system.h"
#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/hardware.h"

namespace tivelka {

struct Application {
  explicit Application(ConsoleBackend& backend) : console(backend) {}

  Console console;
  HardwareInfo hardware;
  PosixFileSystem fileSystem;
};

}  // namespace tivelka
