#pragma once
// What the machine we run on was found to be: processor class, display adapter and
// display, and the mouse. Only the start-up report uses it.

#include <cstdint>

namespace tivelka {

enum class CpuClass : uint8_t { cpu8086 = 0, cpu80186 = 1, cpu80286 = 2, cpu80386 = 3 };

enum class VideoAdapter : uint8_t {
  adapterNone = 0,
  adapterMda = 1,
  adapterCga = 2,
  adapterEga = 3,
  adapterMcga = 4,
  adapterVga = 5,
  adapterHercules = 0x80,
  adapterHerculesPlus = 0x81,
  adapterInColor = 0x82,
};

enum class DisplayType : uint8_t {
  displayNone = 0,
  displayMda = 1,
  displayCga = 2,
  displayEgaColor = 3,
  displayVgaMono = 4,
  displayVgaColor = 5,
};

// The driver's all-ones answer to the reset request, which means two buttons.
inline constexpr uint16_t kMouseAllOnesButtons = 0xFFFF;

struct MouseFindings {
  bool present = false;
  uint16_t buttonAnswer = 0;  // as the driver answered the reset
  bool informationAnswered = false;
  int type = 0;  // 1 bus, 2 serial, 3 InPort, 4 PS/2, 5 HP
  int interrupt = 0;
  int driverMajor = 0;
  int driverMinor = 0;
};

struct HardwareInfo {
  CpuClass cpu = CpuClass::cpu8086;
  VideoAdapter adapter = VideoAdapter::adapterNone;
  DisplayType display = DisplayType::displayNone;
  bool mousePresent = false;
  int buttons = 0;
  bool mouseInformation = false;
  int mouseType = 0;
  int mouseInterrupt = 0;
  int driverMajor = 0;
  int driverMinor = 0;
};

// Where the findings come from. The real machine has fixed findings; tests inject others.
class HardwareProbe {
 public:
  virtual ~HardwareProbe() = default;
  virtual CpuClass probeCpu() = 0;
  virtual VideoAdapter probeAdapter() = 0;
  virtual DisplayType probeDisplay() = 0;
  virtual MouseFindings probeMouse() = 0;
};

// What both programs run on, a terminal or the browser's page, always offers the
// colour text screen: 80386 or better, VGA adapter with a VGA colour display, and no
// mouse (the keyboard is the only input).
class FixedHardwareProbe : public HardwareProbe {
 public:
  CpuClass probeCpu() override { return CpuClass::cpu80386; }
  VideoAdapter probeAdapter() override { return VideoAdapter::adapterVga; }
  DisplayType probeDisplay() override { return DisplayType::displayVgaColor; }
  MouseFindings probeMouse() override { return {}; }
};

void detectCpu(HardwareProbe& probe, HardwareInfo& info);
void detectVideo(HardwareProbe& probe, HardwareInfo& info);
void detectMouse(HardwareProbe& probe, HardwareInfo& info);

// The adapters that cannot show the colour text screen: MDA and the Hercules family.
bool adapterIsUnsuitable(VideoAdapter adapter);

}  // namespace tivelka
