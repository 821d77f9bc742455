#pragma once
// The short messages that report how a run ended (code page 866, with the leading
// blanks that centre them in the processor-state window's message area).

#include <string_view>

#include "machine/machine_state.h"

namespace tivelka {

// Empty for statusRunning.
std::string_view runShortMessage(RunStatus status);

}  // namespace tivelka
