/*
 * Moves programs and texts between the web page and the running application. Inward,
 * takeSharedProgram takes the page's payload, unpacks it, stores it under a free name on the drive
 * and reads it back as the start file. Outward, the exported functions gather bytes from the
 * application's current state and hand them over as heap copies made by pageCopy, which the page
 * frees. offerPageRequests comes first for the calls that need an application, since it gives the
 * page that pointer.
 */
#include "shell/web/web_page_requests.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/source_editor.h"
#include "screens/files/code_file_transfers.h"
#include "files/dos/dos_names.h"
#include "files/formats/emergency_save.h"
#include "files/host/file_io.h"
#include "files/dos/file_services.h"
#include "files/formats/memory_image.h"
#include "base/cp866.h"
#include "base/escaped_text.h"
#include "base/source_text.h"
#include "files/web/web_drive.h"
#include "shell/shared_program.h"

namespace tivelka {
namespace {

// The two addresses are captured once and the memory behind them is read at each question, so both
// fields must stay where they are while the page may ask. HEAPU16 counts in 16-bit elements, hence
// the shift: byte address 1000 is element 500.
EM_JS(void, shareWithPage, (Application* app, const uint16_t* textChanged, int unsavedFlags,
                            const bool* codeUnsaved), {
  Module.tivelkaApp = app;
  Module.tivelkaUnsaved = () =>
      (HEAPU16[textChanged >> 1] & unsavedFlags) !== 0 || HEAPU8[codeUnsaved] !== 0;
});

// Answers the size of the page's packed program, copied into memory the caller frees,
// or -1 when the page has none.
EM_JS(int, takePagePayload, (char** copy), {
  const payload = Module.tivelkaSharedPayload;
  Module.tivelkaSharedPayload = null;
  if (!payload) return -1;
  const bytes = _malloc(Math.max(payload.length, 1));
  HEAPU8.set(payload, bytes);
  HEAPU32[copy >> 2] = bytes;
  return payload.length;
});

EM_JS(void, tellPage, (const char* line), {
  if (Module.tivelkaLinkNote) Module.tivelkaLinkNote(UTF8ToString(line));
});

// The string copy supplies the terminating zero that a string_view need not have; it lives until
// tellPage returns.
void tell(std::string_view utf8Line) { tellPage(std::string(utf8Line).c_str()); }

// Allocates with malloc because the page releases the copy with free. The extra zero byte lets
// text be read as a C string; a memory image may hold zeros itself, so its size has to travel
// separately.
char* pageCopy(const std::string& bytes) {
  char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
  std::memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  return copy;
}

// "C:\SUB\PROG.SAV" (UTF-8) for a host path below the start-up directory.
std::string shownPath(const std::string& startupHostPath, std::string hostPath) {
  for (const std::string& prefix : {startupHostPath + "/", std::string("./")})
    if (hostPath.compare(0, prefix.size(), prefix) == 0) hostPath.erase(0, prefix.size());
  std::string shown(kStartupDirectory);
  std::size_t start = 0;
  // The <= sends an empty rest or one after a final slash through once more, where the empty part
  // is skipped. For "a/b" the parts start at 0 and 2, then start becomes 4, past the size 3, and
  // the loop ends.
  while (start <= hostPath.size()) {
    std::size_t end = hostPath.find('/', start);
    if (end == std::string::npos) end = hostPath.size();
    const std::string part = hostPath.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (shown.back() != '\\') shown += '\\';
      // A part that has no DOS name is shown under its host name.
      std::optional<std::string> dosName = dosNameOfHostName(part);
      shown += dosName ? cp866ToUtf8(*dosName) : part;
    }
    start = end + 1;
  }
  return shown;
}

// Saves the bytes in the record's first free place; the line that says where.
std::string saveAside(const EmergencySaveRecord& record, const std::string& bytes,
                      const std::string& startupHostPath, std::string_view what) {
  char path[kEmergencyPathBytes];
  // The page syncs the drive once everything is saved.
  if (!saveInFirstFreePlace(record, bytes.data(), bytes.size(), path, EmergencyFlush::none))
    return std::string(what) + " сохранить не удалось.";
  return std::string(what) + " сохранён в файле " + shownPath(startupHostPath, path) + ".";
}

std::string handOver(Application& app) {
  const std::string& startup = app.fileServices.startupHostPath;
  std::string said;
  // The text and the memory image are tested separately, so one call may save both and join the
  // two sentences with a blank.
  if ((app.sourceEditor.CHANGED & kChangedSinceSaved) != 0)
    said += saveAside(app.sourceFiles.emergency, std::string(app.sourceEditor.text()), startup,
                      "Незаписанный текст");
  if (app.memoryEditor.codeUnsaved) {
    auto record = std::make_unique<EmergencySaveRecord>();
    const CodeFileLookup lookup = findCodeFile(*app.fileSystem, app.fileServices, app.codeFile);
    // Both errors must be 0 before the path found is used; otherwise the plan gets an empty path
    // and has only the start-up directory and the file's name to go by.
    const bool found = lookup.directoryError == 0 && lookup.fileError == 0;
    planEmergencySave(*record, found ? lookup.hostPath : std::string(), startup, app.codeFile.name);
    if (!said.empty()) said += ' ';
    said += saveAside(*record, memoryImageBytes(app.machine.memory), startup,
                      "Незаписанный образ памяти");
  }
  return said.empty() ? "Всё было записано." : said;
}

}  // namespace

void offerPageRequests(Application& app) {
  // The mask is the one handOver tests, so the page and the hand-over agree on what counts as
  // unsaved text.
  shareWithPage(&app, &app.sourceEditor.CHANGED, kChangedSinceSaved,
                &app.memoryEditor.codeUnsaved);
}

// Works once per payload: takePagePayload clears the page's copy, so a second call finds none.
// Each later failure tells the page its reason and answers nothing.
std::optional<StartFile> takeSharedProgram(Application& app) {
  char* payload = nullptr;
  const int size = takePagePayload(&payload);
  if (size < 0) return std::nullopt;
  // Built from pointer and size, as packed bytes may contain zeros, and before the free below.
  // Size 0 is still a payload and goes on to unpacking; only -1 means none.
  const std::string packed(payload, static_cast<std::size_t>(size));
  std::free(payload);
  UnpackedProgram unpacked = unpackSharedProgram(packed, std::size_t(kTextCapacity));
  if (!unpacked.program) {
    tell(unpacked.error);
    return std::nullopt;
  }
  const SharedProgram& program = *unpacked.program;
  // Uses file services of its own, because the web entry calls this before runSystem and
  // app.fileServices is not relied on here.
  FileServices services;
  initFileServices(services, *app.fileSystem);
  std::vector<std::string> hostNames;
  app.fileSystem->list(services.startupHostPath, hostNames);
  const std::optional<std::string> name =
      freeDosName(sharedProgramName(program.name, program.kind), hostNames);
  if (!name) {
    tell("На C: нет свободного имени для программы из ссылки.");
    return std::nullopt;
  }
  const std::string hostName = hostNameOfDosName(*name);
  const std::string hostPath = services.startupHostPath + "/" + hostName;
  if (!writeWholeFile(*app.fileSystem, hostPath, program.bytes, WriteTarget::regularFileOnly).ok) {
    tell("Программу из ссылки не удалось записать на C:.");
    return std::nullopt;
  }
  StartFile file = readStartFile(*app.fileSystem, services.startupHostPath, hostName,
                                 std::size_t(kTextCapacity) + 1);
  if (!file.error.empty()) {
    tell(file.error);
    return std::nullopt;
  }
  tell("Программа из ссылки записана на C: как " + cp866ToUtf8(*name) + ".");
  return file;
}

}  // namespace tivelka

// The source text is packed as the editor holds it, without the conversion to UTF-8 that
// tivelkaCurrentProgram makes.
EMSCRIPTEN_KEEPALIVE int tivelkaShareProgram(tivelka::Application* app, char** packed) {
  using namespace tivelka;
  SharedProgram program;
  if (app->codeModeActive) {
    program = {StartFileKind::memoryImage, app->codeFile.name,
               memoryImageBytes(app->machine.memory)};
  } else {
    program = {StartFileKind::sourceText, app->sourceEditor.FILE_NAME,
               std::string(app->sourceEditor.text())};
  }
  const std::string bytes = packSharedProgram(program);
  *packed = pageCopy(bytes);
  return static_cast<int>(bytes.size());
}

EMSCRIPTEN_KEEPALIVE int tivelkaCurrentProgram(tivelka::Application* app, char** program,
                                               int* size) {
  using namespace tivelka;
  const bool image = app->codeModeActive;
  const std::string bytes = image ? memoryImageBytes(app->machine.memory)
                                  : sourceTextInUtf8(app->sourceEditor.text());
  *program = pageCopy(bytes);
  *size = static_cast<int>(bytes.size());
  return image ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE char* tivelkaHandOver(tivelka::Application* app) {
  return tivelka::pageCopy(tivelka::handOver(*app));
}

EMSCRIPTEN_KEEPALIVE char* tivelkaPlanUpload(tivelka::Application* app, const char* name,
                                             const char* bytes, int size, char** hostName) {
  using namespace tivelka;
  FileServices services;
  // Goes through posixFiles, not the syncing wrapper that the web entry puts in app.fileSystem.
  // The plan knows only the names listed now, so the page has to write one upload before it plans
  // the next.
  initFileServices(services, app->posixFiles);
  std::vector<std::string> hostNames;
  app->posixFiles.list(services.startupHostPath, hostNames);
  const UploadPlan plan =
      planUpload(name, std::string_view(bytes, static_cast<std::size_t>(size)), hostNames,
                 std::size_t(kTextCapacity));
  *hostName = plan.dosName ? pageCopy(hostNameOfDosName(*plan.dosName)) : nullptr;
  return pageCopy(plan.line);
}

EMSCRIPTEN_KEEPALIVE char* tivelkaEscapedText(const char* text) {
  return tivelka::pageCopy(tivelka::escapedText(text));
}

// Points to the program's own constant, so the page must not free it, unlike the copies above.
EMSCRIPTEN_KEEPALIVE const char* tivelkaDriveDirectory() { return tivelka::kBrowserDriveDirectory; }
