/*
 * Moves the editor's text between its buffer and files on the host, and guards unsaved changes on
 * the way. Both save commands end in writeSource, which asks before writing over a file that
 * changed since it was last recorded; opening and starting anew first offer to save. The text's
 * host path and file record live in the shared state, and whatever changes the path must also
 * renew the emergency save's plan.
 */
#include "screens/editor/source_files.h"

#include <cstring>

#include "screens/editor/editor_display.h"
#include "files/formats/source_format.h"
#include "screens/editor/text_editor.h"
#include "screens/files/dos_error_box.h"
#include "files/dos/dos_paths.h"
#include "screens/files/file_dialog.h"
#include "files/host/file_io.h"
#include "files/dos/host_directory.h"

namespace tivelka {

std::optional<std::string> ScreenSourceFileDialogs::choose(FileDialogMode mode, std::string& name,
                                                           DirectorySetting& directory) {
  return runFileDialog(windows_, files_, services_,
                       sourceFileDialog(mode, settings_, name, directory));
}

SourceFiles::SourceFiles(const SourceFilesParts& parts)
    : ed_(parts.editor),
      state_(parts.state),
      windows_(parts.windows),
      files_(parts.files),
      services_(parts.services),
      unsavedQuestion_(parts.unsavedQuestion),
      changedFileQuestion_(parts.changedFileQuestion),
      dialogs_(parts.dialogs),
      clipFile_(parts.files, parts.services, parts.state.clipFile) {
  planEmergency();
  // The emergency save gets addresses inside the editor's record, not copies, so it can see the
  // size and change flags of the moment. The record must therefore stay in place until the
  // destructor disarms it.
  armEmergencySave(state_.emergency, {.bytes = ed_.TEXT_BUF.data() + ed_.TEXT_ADR,
                                      .size = &ed_.SIZE,
                                      .capacity = kTextBufferBytes,
                                      .changed = &ed_.CHANGED,
                                      .unsavedFlags = kChangedSinceSaved});
}

SourceFiles::~SourceFiles() { disarmEmergencySave(); }

void SourceFiles::attachTo(TextEditor& editor) {
  editor.setHost(this);
  editor.setClipStore(&clipFile_);
}

void SourceFiles::showDosError(DosErrorCode code) { tivelka::showDosError(windows_, code); }

void SourceFiles::textCleared() {
  // With the path and record gone, no later save can take a file for the one this text came from.
  state_.textHostPath.clear();
  state_.textFile = {};
  planEmergency();
}

// A named text is saved where it came from without asking; a directory that is no
// longer there opens the save form instead.
void SourceFiles::saveSource() {
  if (ed_.FILE_NAME == kDefaultSourceName) {
    saveSourceAs();
    return;
  }
  // The text's directory is resolved anew at each save, starting from an empty DOS path; an error
  // at either step leads to the form.
  const PathChange change = changeDirectory(DosPath{}, ed_.FILE_PATH);
  const HostDirectory directory = change.error != 0
                                      ? HostDirectory{change.error, {}}
                                      : hostDirectoryOf(files_, services_.startupHostPath, change.path);
  if (directory.error != 0) {
    saveSourceAs();
    return;
  }
  const HostFile file = hostFileOf(files_, directory.hostPath, ed_.FILE_NAME);
  if (file.error != 0) {
    showDosError(file.error);
    return;
  }
  writeSource(file.hostPath);
}

void SourceFiles::saveSourceAs() { saveThroughForm(); }

void SourceFiles::newSource() {
  if (offerBeforeDiscarding() == Question::stop) return;
  clearToUnnamed();
  revealEditorWindow();
}

void SourceFiles::openSource() {
  if (unsaved()) {
    if (offerBeforeDiscarding() == Question::stop) return;
    // The old text goes before the dialog opens, so cancelling the dialog then leaves an empty
    // unnamed text. A text without unsaved changes stays until a file is chosen.
    clearToUnnamed();
    revealEditorWindow();
  }
  std::string name;
  DirectorySetting directory{};
  const std::optional<std::string> chosen = dialogs_.choose(FileDialogMode::open, name, directory);
  if (!chosen) return;
  loadSource(*chosen, name, directoryText(directory));
  // These steps also run after a failed load, on the text that loadSource has emptied.
  ensureTerminator(ed_);
  recountText(ed_);
  measureLine(ed_);
  revealEditorWindow();
  drawStatus(windows_, ed_);
  // Assigned rather than or-ed: the unsaved mark goes, while the text still counts as not
  // translated.
  ed_.CHANGED = kChangedSinceTranslated;
}

OfferSaveAnswer SourceFiles::offerSave() {
  // Nothing to save counts as saved, so callers go on without a question.
  if (!unsaved()) return offerSaved;
  switch (askWarning(windows_, unsavedQuestion_)) {
    case WarningAnswer::kYes:
      // A cancelled form and a failed write both become offerCancelled, which makes the callers
      // keep the text.
      return saveThroughForm() == SaveOutcome::saved ? offerSaved : offerCancelled;
    case WarningAnswer::kNo: return offerDeclined;
    case WarningAnswer::kCancelAnswer: break;
  }
  return offerCancelled;
}

// An unsaved text is given up only when the user declines to save it or it was saved;
// a cancelled form or a failed write keeps it.
SourceFiles::Question SourceFiles::offerBeforeDiscarding() {
  const OfferSaveAnswer answer = offerSave();
  return answer == offerCancelled ? Question::stop : Question::proceed;
}

SourceFiles::SaveOutcome SourceFiles::saveThroughForm() {
  std::string name;
  DirectorySetting directory{};
  const std::optional<std::string> chosen = dialogs_.choose(FileDialogMode::save, name, directory);
  if (!chosen) return SaveOutcome::cancelled;
  // Another file chosen here is to be written over as it is now.
  const FileRecord record =
      *chosen == state_.textHostPath ? state_.textFile : recordFile(files_, *chosen);
  // Naming comes before writing: writeSource compares the file with this record and renews it only
  // for the text's own path. When the path is unchanged the old record is kept, so a change made
  // from outside still raises the question.
  nameText(*chosen, name, directoryText(directory), record);
  return writeSource(*chosen) ? SaveOutcome::saved : SaveOutcome::failed;
}

bool SourceFiles::mayWriteOver(const std::string& hostPath) {
  // Only the text's own file is compared; for another path there is no earlier record to hold
  // against it.
  if (hostPath != state_.textHostPath || !changedSince(files_, hostPath, state_.textFile))
    return true;
  return askWarning(windows_, changedFileQuestion_) == WarningAnswer::kYes;
}

bool SourceFiles::writeSource(const std::string& hostPath) {
  if (!mayWriteOver(hostPath)) return false;
  FileResult result = writeWholeFile(files_, hostPath, ed_.text(), WriteTarget::regularFileOnly);
  result = takeDeviceError(services_, result);
  if (!result.ok) {
    showDosError(result.error);
    return false;
  }
  // Our own write changed the file, so without a new record the next save would take that for a
  // change from outside.
  if (hostPath == state_.textHostPath) state_.textFile = recordFile(files_, hostPath);
  // Clears this one flag; the mark for a text not yet translated must outlive a save.
  ed_.CHANGED &= static_cast<uint16_t>(~kChangedSinceSaved);
  revealEditorWindow();
  return true;
}

bool SourceFiles::loadSource(const std::string& hostPath, std::string_view name,
                             std::string_view directory) {
  clearText(ed_);
  nameText(hostPath, name, directory, {});
  // The limit is one byte above the capacity, so that a file too long can be told from one that
  // just fits.
  FileContents contents = readWholeFile(files_, hostPath, std::size_t(kTextCapacity) + 1);
  contents.result = takeDeviceError(services_, contents.result);
  std::optional<std::string> text;
  DosErrorCode error = contents.result.error;
  if (contents.result.ok) {
    text = sourceTextAsOpened(contents.bytes, kTextCapacity);
    // Reported only if the conversion gave no text; a failed read keeps its own error.
    error = kErrorSourceTooLong;
  }
  if (!text) {
    showDosError(error);
    // The new name was already set above, so it is dropped again along with the path of the file
    // that failed to load.
    clearToUnnamed();
    return false;
  }
  state_.textFile = recordOf(contents.status);
  std::memcpy(ed_.TEXT_BUF.data() + ed_.TEXT_ADR, text->data(), text->size());
  ed_.TEXT_BUF[ed_.TEXT_ADR + int32_t(text->size())] = kEndOfText;
  // SIZE counts the end mark: 10 bytes of text give 11, with the mark at TEXT_ADR + 10.
  ed_.SIZE = int32_t(text->size()) + 1;
  return true;
}

void SourceFiles::clearToUnnamed() {
  clearText(ed_);
  textCleared();
}

// The whole window is composed off-screen and revealed with the screen transition.
void SourceFiles::revealEditorWindow() {
  Console& console = windows_.console();
  const ScopedDrawTarget callerTarget(console);
  // The window covers only what it draws, so the back buffer starts as a copy of the screen to
  // keep the rest unchanged.
  console.copyScreenToBackBuffer();
  console.drawToBackBuffer();
  drawEditorWindow(windows_, ed_);
  console.dissolveToScreen();
}

void SourceFiles::nameText(const std::string& hostPath, std::string_view name,
                           std::string_view directory, const FileRecord& record) {
  ed_.FILE_NAME = std::string(name);
  ed_.FILE_PATH = std::string(directory);
  state_.textHostPath = hostPath;
  state_.textFile = record;
  planEmergency();
}

void SourceFiles::planEmergency() {
  // Takes the path and name as they are now, so it has to run again after either changes.
  planEmergencySave(state_.emergency, state_.textHostPath, services_.startupHostPath, ed_.FILE_NAME);
}

}  // namespace tivelka
