#pragma once
// The temporary file of a write in progress, removed when a signal ends the program
// before the write is done. The path lives in a fixed buffer, so that a signal
// handler can reach it at any moment.
//
// Beside it, one slot for what must not be lost when the program ends in an
// emergency (a signal, a fatal error): the subsystem that holds such data registers
// a save, which the way out calls once before it gives the terminal back; and the
// flag of work that no save keeps, so that the way out can tell whether anything is
// lost.

#include <cstddef>
#include <string_view>

namespace tivelka {

// Remembers the file to remove; false (and nothing remembered) when the path is too
// long to hold.
bool setEmergencyCleanupPath(std::string_view path);
void clearEmergencyCleanupPath();

// Removes the remembered file, if any, and forgets it. Safe in a signal handler.
void runEmergencyCleanup();

// A save for the way out of an emergency. It is called in a signal handler, so it
// may only do what a handler may (open, write, fsync, close, unlink); it writes into
// `note` one line for standard error, newline included, and answers its length (0
// for nothing to say). `context` is the caller's and must outlive the registration.
using EmergencySave = std::size_t (*)(const void* context, char* note, std::size_t capacity);
// Whether the save would write anything now. Not called in a signal handler.
using EmergencySavePending = bool (*)(const void* context);
void setEmergencySave(EmergencySave save, EmergencySavePending pending, const void* context);
void clearEmergencySave();

// Beside the save, work that no emergency save keeps (the memory image's cell edits)
// but whose loss an end must not hide: `unsaved` is its owner's flag, read outside
// signal handlers only, until null takes it back.
void setUnkeptWork(const bool* unsaved);

// Whether ending now would lose anything: a save is registered that has something to
// save and has not run yet, or the unkept work is unsaved.
bool workUnsaved();

// Runs the registered save, once in the program's life; later calls do nothing. Safe
// in a signal handler.
void runEmergencySave();
// Writes the save's note to standard error, once. Safe in a signal handler.
void printEmergencyNote();

// For the batch commands: each signal that would end the program by its default
// action removes the file first and then ends the program by that signal. Signals
// that are ignored stay ignored; calling again changes nothing.
void installEmergencyCleanupHandlers();

// The program ignores SIGXFSZ from its start: a write over the file-size limit
// (RLIMIT_FSIZE, `ulimit -f`) then fails with EFBIG, which the file layer reports as
// a full disk, instead of ending the program with the text unsaved. The emergency
// save's writes fail the same way. The signal stays among the ending signals of the
// handlers above and of the terminal session (ending_signals.h), for a process that
// does not ignore it.
void ignoreFileSizeLimitSignal();

}  // namespace tivelka
