/*
 * Copies a probe's answers into the start-up findings and judges whether an adapter can show the
 * colour text screen.
 */
#include "platform/hardware.h"

namespace tivelka {

void detectCpu(HardwareProbe& probe, HardwareInfo& info) { info.cpu = probe.probeCpu(); }

void detectVideo(HardwareProbe& probe, HardwareInfo& info) {
  info.adapter = probe.probeAdapter();
  info.display = probe.probeDisplay();
}

void detectMouse(HardwareProbe& probe, HardwareInfo& info) {
  MouseFindings mouse = probe.probeMouse();
  info.mousePresent = mouse.present;
  info.mouseInformation = false;
  // Without a mouse, the button count and the driver fields keep whatever `info` held before the
  // call.
  if (!mouse.present) return;
  info.buttons = mouse.buttonAnswer == kMouseAllOnesButtons ? 2 : mouse.buttonAnswer;
  info.mouseInformation = mouse.informationAnswered;
  if (!mouse.informationAnswered) return;
  info.mouseType = mouse.type;
  info.mouseInterrupt = mouse.interrupt;
  info.driverMajor = mouse.driverMajor;
  info.driverMinor = mouse.driverMinor;
}

bool adapterIsUnsuitable(VideoAdapter adapter) {
  // MDA needs a test of its own, since its value, 1, lies below the accepted ones.
  return adapter == VideoAdapter::adapterMda || static_cast<uint8_t>(adapter) > 5;
}

}  // namespace tivelka
