#pragma once
// The shell's view of the running system: the application's records, with the text
// editor over the one source text and the code editor over the memory, as the working
// modes and their commands use them.
//
// The shell keeps no state of its own beyond what the application owns; the current
// mode is which mode loop runs.

#include "platform/emergency_cleanup.h"
#include "screens/editor/source_files.h"
#include "screens/editor/text_editor.h"
#include "screens/machine/run_control.h"
#include "shell/application.h"
#include "screens/translate/memory_editor.h"

namespace tivelka {

struct Shell {
  explicit Shell(Application& application)
      : app(application), windows(application.windows()),
        textEditor(application.sourceEditor, application.windows()),
        codeEditor{application.windows(), application.machine, application.memoryEditor,
                   textEditor, application.breakpoints},
        sourceDialogs(application.windows(), *application.fileSystem, application.fileServices,
                      application.directories),
        sourceFiles({application.sourceEditor, application.sourceFiles, application.windows(),
                     *application.fileSystem, application.fileServices,
                     application.warningBoxes.sourceUnsaved,
                     application.warningBoxes.fileChanged, sourceDialogs}) {
    sourceFiles.attachTo(textEditor);
    // The emergency save keeps the text only, but an end must not hide lost cell edits.
    setUnkeptWork(&application.memoryEditor.codeUnsaved);
  }
  ~Shell() { setUnkeptWork(nullptr); }
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  RunContext runContext() {
    return {windows,          app.machine, app.runRecord, app.memoryEditor,
            textEditor,       app.warningBoxes.notTranslated, app.breakpoints};
  }

  Application& app;
  Windows windows;
  // The two editors. The flows that are defined by request codes go through the codes'
  // adapters, editorRequest and memoryEditorRequest: the mode loops and their drawing,
  // the main screen, start-up's empty text, the text menu's file and block commands and
  // the items it enables, the code editor's redraw, clearing the memory for New and
  // Open of an image, and the save offer before leaving. Everything else calls the
  // editors' typed methods, which the adapters only reach by code.
  TextEditor textEditor;
  CodeEditor codeEditor;
  // The text's file commands and clipboard file, and its emergency save.
  ScreenSourceFileDialogs sourceDialogs;
  SourceFiles sourceFiles;
};

// What a dispatcher leaves the mode loop to do next.
enum class ModeStep {
  stay,        // read the next key in this mode
  switchMode,  // leave to the other mode
  endProgram,  // the user left; the farewell screen is shown
};

}  // namespace tivelka
