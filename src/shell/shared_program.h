#pragma once
// A program handed from one browser page to another in a link: a source text or a
// memory image with the name of its file. The page carries the bytes compressed in
// the link; here they are packed and unpacked, and given a name on drive C: that
// overwrites nothing.
//
// A packed program is one byte of kind ('S' a source text, 'B' a memory image), one
// byte of name length, the name in code page 866, then the file's bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/formats/start_file.h"

namespace tivelka {

struct SharedProgram {
  StartFileKind kind = StartFileKind::sourceText;
  std::string name;   // code page 866, as offered: outside input until checked
  std::string bytes;  // the file's contents
};

std::string packSharedProgram(const SharedProgram& program);

// Whether a program's bytes open as the editor and the code editor open a file: a
// text as sourceTextAsOpened takes it, for `textCapacity` bytes of text; an image is
// 512 bytes.
enum class ProgramFit { opens, textTooLong, imageNotWhole };
ProgramFit programFit(StartFileKind kind, std::string_view bytes, std::size_t textCapacity);

// The program of packed bytes, or the one line (UTF-8) that says why there is none:
// damaged, or bytes that would not open (see programFit).
struct UnpackedProgram {
  std::optional<SharedProgram> program;
  std::string error;
};
UnpackedProgram unpackSharedProgram(std::string_view packed, std::size_t textCapacity);

// The name a shared program is stored under: the offered one in upper case when it is
// a valid 8.3 name with the kind's extension and not one of the system's own files,
// else NONAME with the kind's extension.
std::string sharedProgramName(std::string_view offered, StartFileKind kind);

// `name`, or when a directory entry already stands for it, NAME1, NAME2 ... (the
// last letters of a long name give way to the number); nothing when every number up
// to 9999 is taken.
std::optional<std::string> freeDosName(std::string_view name,
                                       const std::vector<std::string>& hostNames);

// A file uploaded into drive C:, named as the browser names it (UTF-8, outside input),
// among the host names already there: the name it is stored under, by the rules of a
// link's program (its kind by its extension, .ZKS or .ZKB; NONAME for a name that is
// not 8.3; NAME1 ... for a taken one, so that nothing is replaced), or nothing when it
// is refused (another extension, bytes that would not open, no free name); and the
// line (UTF-8) that says which, the offered name in it escaped as all outside text.
struct UploadPlan {
  std::optional<std::string> dosName;  // code page 866
  std::string line;
};
UploadPlan planUpload(std::string_view offeredName, std::string_view bytes,
                      const std::vector<std::string>& hostNames, std::size_t textCapacity);

}  // namespace tivelka
