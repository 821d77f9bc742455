#pragma once
// The source-file commands of the text editor: New, Open, Save and Save as, the offer
// to save a changed text, and the clipboard file, over the file layer and its dialogs.
//
// A source file is exactly the editor's SIZE bytes: CR LF line breaks and the final
// 0x1A. Saves replace the file whole, so a failed save leaves the old file as it was
// and the text unsaved; then New and Open stop with the text kept and the offer to
// save answers cancelled. A save over the text's own file that someone else wrote
// since it was loaded or saved asks first, and a refusal counts as a failed save.
// Loads take up to 20000 bytes of text (after its first 0x1A
// nothing is read, and lone CRs and LFs become CR LF pairs), so every text the editor
// saved opens again.
//
// While the commands are attached, the text is also saved beside its file when the
// program ends in an emergency (files/emergency_save.h).

#include <optional>
#include <string>

#include "screens/editor/clip_file.h"
#include "screens/editor/editor_host.h"
#include "editor/source_editor.h"
#include "files/dos/directory_settings.h"
#include "files/formats/emergency_save.h"
#include "files/dos/file_choice.h"
#include "files/host/file_identity.h"
#include "files/dos/file_services.h"
#include "files/host/file_system.h"
#include "ui/warning_box.h"
#include "ui/windows.h"

namespace tivelka {

class TextEditor;

// How the commands ask for a file: the open or the save form for source texts. On a
// choice the name ("PROG.ZKS") and its directory ("C:\SUB\") are filled in and the
// host path of the file is the answer; nothing when the user cancelled.
class SourceFileDialogs {
 public:
  virtual ~SourceFileDialogs() = default;
  virtual std::optional<std::string> choose(FileDialogMode mode, std::string& name,
                                            DirectorySetting& directory) = 0;
};

// The file dialogs on the screen, starting in the source directory setting.
class ScreenSourceFileDialogs : public SourceFileDialogs {
 public:
  ScreenSourceFileDialogs(Windows windows, FileSystem& files, FileServices& services,
                          const DirectorySettings& settings)
      : windows_(windows), files_(files), services_(services), settings_(settings) {}
  std::optional<std::string> choose(FileDialogMode mode, std::string& name,
                                    DirectorySetting& directory) override;

 private:
  Windows windows_;
  FileSystem& files_;
  FileServices& services_;
  const DirectorySettings& settings_;
};

// What the commands keep for the whole run.
struct SourceFilesState {
  std::string textHostPath;  // the host file the text belongs to; empty when unnamed
  FileRecord textFile;       // that file as the text was loaded from or saved to it
  ClipFileRecord clipFile;   // the CLIP.ZKR this run wrote last
  EmergencySaveRecord emergency;
};

struct SourceFilesParts {
  SourceEditor& editor;
  SourceFilesState& state;
  Windows windows;
  FileSystem& files;
  FileServices& services;
  WarningBox& unsavedQuestion;  // "Текст не записан!!!"
  WarningBox& changedFileQuestion;  // "Файл изменён другой"
  SourceFileDialogs& dialogs;
};

class SourceFiles : public EditorHost {
 public:
  explicit SourceFiles(const SourceFilesParts& parts);
  ~SourceFiles() override;
  SourceFiles(const SourceFiles&) = delete;
  SourceFiles& operator=(const SourceFiles&) = delete;

  // Makes these the editor's file commands and clipboard file.
  void attachTo(TextEditor& editor);

  void saveSource() override;
  void saveSourceAs() override;
  void openSource() override;
  void newSource() override;
  OfferSaveAnswer offerSave() override;
  void showDosError(DosErrorCode code) override;
  void textCleared() override;

  // The steps of the commands: each answers whether it succeeded, having shown its
  // failure in the DOS error box. A failed load leaves the text empty and unnamed.
  bool loadSource(const std::string& hostPath, std::string_view name, std::string_view directory);
  bool writeSource(const std::string& hostPath);
  // The text belongs from now on to the file `hostPath`, shown as `name` in
  // `directory` (a DOS path), which was as `record` says; an emergency save goes
  // beside that file.
  void nameText(const std::string& hostPath, std::string_view name, std::string_view directory,
                const FileRecord& record);

 private:
  enum class SaveOutcome { saved, failed, cancelled };
  enum class Question { proceed, stop };

  SaveOutcome saveThroughForm();
  // The save prompt before the text is given up: whether to go on.
  Question offerBeforeDiscarding();
  // Whether a write to `hostPath` may go on: over the text's own file written by
  // someone else meanwhile, only when the user says so.
  bool mayWriteOver(const std::string& hostPath);
  bool unsaved() const { return (ed_.CHANGED & kChangedSinceSaved) != 0; }
  void clearToUnnamed();
  void revealEditorWindow();
  void planEmergency();

  SourceEditor& ed_;
  SourceFilesState& state_;
  Windows windows_;
  FileSystem& files_;
  FileServices& services_;
  WarningBox& unsavedQuestion_;
  WarningBox& changedFileQuestion_;
  SourceFileDialogs& dialogs_;
  ClipFile clipFile_;
};

}  // namespace tivelka
