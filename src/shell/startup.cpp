/*
 * Runs start-up in a fixed order on one screen: video detection, hardware report, dissolve table,
 * file services, settings. When either report answers false the function returns at once and the
 * later stages do not run. On success it leaves the cursor hidden and scrolling turned off.
 */
#include "shell/startup.h"

#include "files/formats/dissolve_table_file.h"
#include "screens/files/settings_commands.h"
#include "base/cp866.h"
#include "platform/startup_report.h"

namespace tivelka {
namespace {

constexpr int kBlack = 0, kWhite = 15, kYellow = 14;

void clearScreen(Console& console, TextAttr attr) {
  console.targetCells().fill(makeCell(' ', attr));
  console.gotoXY(0, 0);
}

}  // namespace

bool showStartupScreen(Application& app, HardwareProbe& probe, const std::string& dataDirectory) {
  Console& console = app.console;
  detectVideo(probe, app.hardware);
  // Mode 3 is the 80-column colour text mode, so a monochrome adapter keeps the mode it has.
  if (app.hardware.adapter != VideoAdapter::adapterMda) console.setVideoMode(3);
  console.enableBrightBackgrounds();
  console.setTextAttr(0x07);
  clearScreen(console, 0x07);

  console.setColours(kWhite, kBlack);
  console.newLine();
  console.newLine();
  console.setColours(kYellow, kBlack);
  console.newLine();
  console.newLine();
  console.putText("Определение конфигурации..."_cp866);
  if (!reportHardware(console, probe, app.hardware)) return false;

  console.newLine();
  console.setWindow(0, 0, kScreenColumns - 1, kScreenRows - 1);
  // Lets the messages that follow push the screen up at the bottom row; it is turned off again
  // before the successful return.
  console.window().scrollAtBottom = true;
  std::array<uint16_t, kScreenCells> table{};
  DissolveTableLoad loaded = loadDissolveTableFile(*app.fileSystem, dataDirectory, table);
  if (!reportDissolveTable(console, loaded, table)) return false;

  // The settings below are read through these services, so they come first; the dissolve table
  // needed only the file system.
  initFileServices(app.fileServices, *app.fileSystem);
  console.newLine();
  loadSettingsAtStartup(*app.fileSystem, app.fileServices, app.directories, console);

  // The whole report is shown once, with the cursor as it stands, before it is hidden
  // and the main screen dissolves in over it.
  console.present();
  console.hideCursor();
  console.newLine();
  console.newLine();
  console.window().scrollAtBottom = false;
  return true;
}

}  // namespace tivelka
