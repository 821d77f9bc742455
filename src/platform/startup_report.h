#pragma once
// The coloured report of the start-up screen: what the hardware was found to be, the
// refusal of adapters that cannot show the colour text screen, and the loading of the
// dissolve table.

#include "platform/console.h"
#include "base/dissolve_table_load.h"
#include "platform/hardware.h"

namespace tivelka {

// Prints the processor, video and mouse lines. Answers false, after printing the
// refusal, when the adapter is unsuitable: the program must end at once.
bool reportHardware(Console& console, HardwareProbe& probe, HardwareInfo& info);

// Prints the loading lines for a table that was read with `result` (storing it in the
// console when loaded). Answers false when the program must end.
bool reportDissolveTable(Console& console, DissolveTableLoad result,
                         const std::array<uint16_t, kScreenCells>& table);

}  // namespace tivelka
