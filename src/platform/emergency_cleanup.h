#pragma once
// The temporary file of a write in progress, removed when a signal ends the program
// before the write is done. The path lives in a fixed buffer, so that a signal
// handler can reach it at any moment.

#include <string_view>

namespace tivelka {

// Remembers the file to remove; false (and nothing remembered) when the path is too
// long to hold.
bool setEmergencyCleanupPath(std::string_view path);
void clearEmergencyCleanupPath();

// Removes the remembered file, if any, and forgets it. Safe in a signal handler.
void runEmergencyCleanup();

// For the batch commands: each signal that would end the program by its default
// action removes the file first and then ends the program by that signal. Signals
// that are ignored stay ignored; calling again changes nothing.
void installEmergencyCleanupHandlers();

}  // namespace tivelka
