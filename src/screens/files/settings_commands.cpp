/*
 * Moves the directory settings between memory and a fixed-size record in the start-up directory.
 * Both loads share `readSettingsFile` and differ in how they report failure: the command shows an
 * error box, the start-up load writes coloured console lines. Saving encodes the record and writes
 * it in one go. The caller's settings are assigned after a complete read, so a failure does not
 * touch them.
 */
#include "screens/files/settings_commands.h"

#include <algorithm>

#include "screens/files/dos_error_box.h"
#include "files/host/file_io.h"
#include "files/dos/host_directory.h"
#include "files/formats/settings_file.h"
#include "base/cp866.h"

namespace tivelka {
namespace {

constexpr int kBlack = 0, kLightGreen = 10, kLightRed = 12, kYellow = 14;

// For failures found before or after the file calls, which have no `FileResult` of their own.
FileResult failedWith(DosErrorCode code) {
  FileResult result;
  result.ok = false;
  result.error = code;
  return result;
}

struct SettingsRead {
  FileResult result;
  bool opened = false;  // the failure, if any, came after the file was open
  DirectorySettings settings;
};

SettingsRead readSettingsFile(FileSystem& files, FileServices& services) {
  SettingsRead read;
  HostFile file = hostFileOf(files, services.startupHostPath, kSettingsFileName);
  // A name that resolves but has no status belongs to a file that is not there, hence the
  // not-found code.
  if (file.error != 0 || !file.status) {
    read.result = failedWith(file.error != 0 ? file.error : kErrorFileNotFound);
    return read;
  }
  FileContents contents = readWholeFile(files, file.hostPath, kSettingsFileBytes);
  read.result = takeDeviceError(services, contents.result);
  // A failure in a step other than status or open means that the file exists. The start-up report
  // uses this to choose between its "not found" and "read error" lines.
  read.opened = read.result.ok || (read.result.operation != FileOperation::status &&
                                   read.result.operation != FileOperation::open);
  if (!read.result.ok) return read;
  // The copy below needs the full record. `opened` stays true here, so a short file is reported as
  // a read error at start-up.
  if (contents.bytes.size() < kSettingsFileBytes) {
    read.result = failedWith(kErrorShortTransfer);
    return read;
  }
  SettingsFile record{};
  std::copy_n(contents.bytes.begin(), kSettingsFileBytes, record.begin());
  read.settings = decodeSettings(record);
  return read;
}

}  // namespace

bool saveSettings(FileSystem& files, FileServices& services, const DirectorySettings& settings,
                  Windows& windows) {
  HostFile file = hostFileOf(files, services.startupHostPath, kSettingsFileName);
  // If the name cannot be resolved, its error takes the place of the write result and nothing is
  // written.
  FileResult result = file.error != 0 ? failedWith(file.error) : FileResult::success();
  if (result.ok) {
    SettingsFile record = encodeSettings(settings);
    result = writeWholeFile(files, file.hostPath, std::string_view(record.data(), record.size()),
                            WriteTarget::ownFile);
  }
  result = takeDeviceError(services, result);
  if (!result.ok) showDosError(windows, result.error);
  return result.ok;
}

bool loadSettings(FileSystem& files, FileServices& services, DirectorySettings& settings,
                  Windows& windows) {
  SettingsRead read = readSettingsFile(files, services);
  if (!read.result.ok) {
    showDosError(windows, read.result.error);
    return false;
  }
  settings = read.settings;
  return true;
}

bool loadSettingsAtStartup(FileSystem& files, FileServices& services, DirectorySettings& settings,
                           Console& console) {
  console.setColours(kYellow, kBlack);
  console.newLine();
  console.putText("Loading VROK.ZKR...");
  console.newLine();
  SettingsRead read = readSettingsFile(files, services);
  if (!read.result.ok) {
    console.setColours(kLightRed, kBlack);
    console.putText(read.opened ? " Ошибка чтения файла VROK.ZKR !"_cp866
                                : " Файл VROK.ZKR не найден!"_cp866);
    return false;
  }
  settings = read.settings;
  console.setColours(kLightGreen, kBlack);
  console.putText(" File VROK.ZKR Ok.");
  return true;
}

}  // namespace tivelka
