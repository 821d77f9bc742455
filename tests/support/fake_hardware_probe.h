#pragma once
// Hardware findings chosen by the test: a VGA colour system without a mouse unless
// a test says otherwise.

#include "platform/hardware.h"

namespace tivelka::test {

class FakeProbe : public HardwareProbe {
 public:
  CpuClass cpu = CpuClass::cpu80386;
  VideoAdapter adapter = VideoAdapter::adapterVga;
  DisplayType display = DisplayType::displayVgaColor;
  MouseFindings mouse;
  CpuClass probeCpu() override { return cpu; }
  VideoAdapter probeAdapter() override { return adapter; }
  DisplayType probeDisplay() override { return display; }
  MouseFindings probeMouse() override { return mouse; }
};

}  // namespace tivelka::test
