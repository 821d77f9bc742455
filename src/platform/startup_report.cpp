/*
 * Prints the start-up lines about the processor, video, mouse and dissolve table, and tells the
 * caller whether the program may go on. The probes fill the hardware record first, and the
 * printing helpers then only read it. Colours are console state: a helper sets them before its
 * text, and they hold until the next change. That is why some name lookups also take the console.
 */
#include "platform/startup_report.h"

#include <string>

#include "base/cp866.h"

namespace tivelka {
namespace {

constexpr int kYellow = 14, kLightGreen = 10, kWhite = 15, kLightRed = 12, kBlack = 0;

// The 80386 case leaves the switch and shares the final return with values outside the
// enumeration.
std::string_view cpuName(CpuClass cpu) {
  switch (cpu) {
    case CpuClass::cpu8086: return "8086";
    case CpuClass::cpu80186: return "80186";
    case CpuClass::cpu80286: return "80286";
    case CpuClass::cpu80386: break;
  }
  return "80386 or better";
}

// The adapter's name, after choosing the colour it is shown in.
std::string_view adapterName(Console& console, VideoAdapter adapter) {
  // Adapters that set no colour appear in the light green chosen by reportVideo. A colour set here
  // also covers " Adapter." and the display line, unless displayName changes it.
  switch (adapter) {
    case VideoAdapter::adapterNone: return "";
    case VideoAdapter::adapterMda: console.setColours(kWhite, kBlack); return "MDA";
    case VideoAdapter::adapterCga: return "CGA";
    case VideoAdapter::adapterEga: return "EGA";
    case VideoAdapter::adapterMcga: return "MCGA";
    case VideoAdapter::adapterVga: return "VGA";
    case VideoAdapter::adapterHercules: console.setColours(kWhite, kBlack); return "HERCULES";
    case VideoAdapter::adapterHerculesPlus:
      console.setColours(kWhite, kBlack);
      return "HERCULES+";
    case VideoAdapter::adapterInColor: console.setColours(kLightRed, kBlack); return "IN COLOR";
  }
  return "";
}

std::string_view displayName(Console& console, DisplayType display) {
  switch (display) {
    case DisplayType::displayNone: return "";
    case DisplayType::displayMda: console.setColours(kWhite, kBlack); return "MDA";
    case DisplayType::displayCga: return "CGA";
    case DisplayType::displayEgaColor: return "EGA Color";
    case DisplayType::displayVgaMono: return "VGA Mono";
    case DisplayType::displayVgaColor: return "VGA Color";
  }
  return "";
}

// Numbers outside 1 to 5, including 0, give "Unknown Port", so the caller needs no range check.
std::string_view mousePortName(int type) {
  switch (type) {
    case 1: return "System Bus";
    case 2: return "COM Port";
    case 3: return "Microsoft In Port";
    case 4: return "IBM PS/2 Pointing device port";
    case 5: return "Hewlett Packard Port";
  }
  return "Unknown Port";
}

// Starts its own line, so the preceding section need not end with a line break. The yellow stays
// in force, and each caller sets the colour of its details afterwards.
void heading(Console& console, std::string_view text) {
  console.setColours(kYellow, kBlack);
  console.newLine();
  console.putText(text);
}

void reportCpu(Console& console, const HardwareInfo& info) {
  heading(console, "CPU:");
  console.setColours(kLightGreen, kBlack);
  console.newLine();
  console.putText(" Intel ");
  console.putText(cpuName(info.cpu));
  console.putText(".");
  console.newLine();
}

void reportVideo(Console& console, const HardwareInfo& info) {
  heading(console, "Video system:");
  console.setColours(kLightGreen, kBlack);
  console.newLine();
  console.putText(" ");
  // The argument is evaluated before putText runs, so a colour chosen by adapterName already
  // applies to the name itself.
  console.putText(adapterName(console, info.adapter));
  console.putText(" Adapter.");
  console.newLine();
  console.putText(" ");
  console.putText(displayName(console, info.display));
  console.putText(" Display.");
  console.newLine();
}

void reportMouse(Console& console, const HardwareInfo& info) {
  heading(console, "Mouse:");
  if (!info.mousePresent) {
    console.setColours(kLightRed, kBlack);
    console.newLine();
    console.putText(" No mouse present.");
    return;
  }
  console.setColours(kLightGreen, kBlack);
  console.newLine();
  console.putText(" Has " + std::to_string(info.buttons) + " buttons.");
  // Port, interrupt and driver version are printed only when mouseInformation is set; otherwise
  // the report ends with the button count.
  if (!info.mouseInformation) return;
  console.newLine();
  console.putText(" Installed in the " + std::string(mousePortName(info.mouseType)) + ".");
  console.newLine();
  // Only 2 to 7 are shown as a number: 5 prints "Uses IRQ5.", while 0 or 12 prints "Uses Unknown
  // IRQ."
  bool knownIrq = info.mouseInterrupt >= 2 && info.mouseInterrupt <= 7;
  console.putText(knownIrq ? " Uses IRQ" + std::to_string(info.mouseInterrupt) + "."
                           : std::string(" Uses Unknown IRQ."));
  console.newLine();
  // The numbers are joined without padding: major 8 and minor 20 print as "Driver V8.20."
  console.putText(" Driver V" + std::to_string(info.driverMajor) + "." +
                  std::to_string(info.driverMinor) + ".");
}

}  // namespace

// Both detections must run before the printing, which reads their results from info. The full
// report is printed even for an unsuitable adapter, with the refusal below it.
bool reportHardware(Console& console, HardwareProbe& probe, HardwareInfo& info) {
  detectCpu(probe, info);
  detectMouse(probe, info);
  console.newLine();
  reportCpu(console, info);
  reportVideo(console, info);
  reportMouse(console, info);
  if (!adapterIsUnsuitable(info.adapter)) return true;
  console.newLine();
  console.newLine();
  // The refusal sets no colours of its own, so it takes those left by the mouse section: light
  // green with a mouse, light red without.
  console.putText(
      "Для работы данного програмного продукта необходим как минимум CGA - видоадаптер!"_cp866);
  console.putText("This application requires as minimum CGA VideoAdapter!");
  return false;
}

bool reportDissolveTable(Console& console, DissolveTableLoad result,
                         const std::array<uint16_t, kScreenCells>& table) {
  heading(console, "Loading RANDOM.ZKR...");
  // Stays empty for a loaded table, and the test after the switch takes that as success. A new
  // failure result needs a message here, or it would be reported as loaded.
  std::string_view failure;
  switch (result) {
    case DissolveTableLoad::loaded: break;
    case DissolveTableLoad::missing: failure = " Нет файла RANDOM.ZKR!"_cp866; break;
    case DissolveTableLoad::readFailed: failure = " Ошибка чтения файла RANDOM.ZKR!"_cp866; break;
    case DissolveTableLoad::closeFailed:
      failure = " Ошибка закрытия файла RANDOM.ZKR!"_cp866;
      break;
  }
  if (!failure.empty()) {
    console.setColours(kLightRed, kBlack);
    console.newLine();
    console.putText(failure);
    return false;
  }
  // Reached only on success, so a failed load leaves the console's present table as it was.
  console.state().dissolveTable = table;
  console.setColours(kLightGreen, kBlack);
  console.newLine();
  console.putText(" File RANDOM.ZKR Ok.");
  // Leaves light red in force for text printed after this report, until someone sets other
  // colours.
  console.setColours(kLightRed, kBlack);
  return true;
}

}  // namespace tivelka
