#pragma once
// What the page around the program asks of it (built for the web only): whether
// anything is unsaved (before the tab is closed), the program to put in a link, the
// program as the editor has it now (for the class server's panel), the program of a
// link the page was opened with, and the hand-over to another tab, which saves what
// is unsaved beside its file under a free name.
//
// The page calls `_tivelkaShareProgram`, `_tivelkaCurrentProgram`, `_tivelkaHandOver` and
// `_tivelkaPlanUpload` with `Module.tivelkaApp`; `Module.tivelkaUnsaved()` answers whether
// anything is unsaved. `_tivelkaEscapedText` and `_tivelkaDriveDirectory` need no
// application: the page asks them before the program starts too.

#include <optional>

#include "files/formats/start_file.h"
#include "shell/application.h"

namespace tivelka {

// Tells the page where the application is, and lets it read the unsaved flags.
void offerPageRequests(Application& app);

// The program of the link the page was opened with, stored on drive C: under a name
// that overwrites nothing; nothing when there is none or it could not be stored. The
// page shows one line on what became of it.
std::optional<StartFile> takeSharedProgram(Application& app);

}  // namespace tivelka

extern "C" {
// The packed program (shell/shared_program.h) of the working mode, in memory the page
// frees; answers its size.
int tivelkaShareProgram(tivelka::Application* app, char** packed);
// The program of the working mode as the editor has it now, unsaved changes included:
// the source text in UTF-8 with LF line ends (base/source_text.h), answering 0, or in
// code-editor mode the memory image's bytes, answering 1; the bytes in `*program`,
// their number in `*size`, in memory the page frees.
int tivelkaCurrentProgram(tivelka::Application* app, char** program, int* size);
// Saves an unsaved text and an unsaved memory image beside their files under free
// names (NAME.SAV, NAME.SA1 ...); answers one UTF-8 line naming what was saved, in
// memory the page frees.
char* tivelkaHandOver(tivelka::Application* app);
// Where an uploaded file (its name UTF-8, as the browser gives it) goes on drive C:
// under the rules of a link's program, replacing nothing: the name of the new file in
// the start-up directory in `*hostName` (null when the file is refused), and the UTF-8
// line that says what becomes of it, both in memory the page frees. The page writes
// the file itself: a write here would wait for the storage, which a call from the
// page while the program waits must not.
char* tivelkaPlanUpload(tivelka::Application* app, const char* name, const char* bytes, int size,
                        char** hostName);
// Outside text (UTF-8) as the program shows it (base/escaped_text.h), in memory the
// page frees.
char* tivelkaEscapedText(const char* text);
// The directory of drive C:, which names its database in the browser's storage.
const char* tivelkaDriveDirectory();
}
