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

// The program of packed bytes, or the one line (UTF-8) that says why there is none:
// damaged, or a text longer than `sourceLimit` bytes, or an image not of 512 bytes.
struct UnpackedProgram {
  std::optional<SharedProgram> program;
  std::string error;
};
UnpackedProgram unpackSharedProgram(std::string_view packed, std::size_t sourceLimit);

// The name a shared program is stored under: the offered one in upper case when it is
// a valid 8.3 name with the kind's extension and not one of the system's own files,
// else NONAME with the kind's extension.
std::string sharedProgramName(std::string_view offered, StartFileKind kind);

// `name`, or when a directory entry already stands for it, NAME1, NAME2 ... (the
// last letters of a long name give way to the number); nothing when every number up
// to 9999 is taken.
std::optional<std::string> freeDosName(std::string_view name,
                                       const std::vector<std::string>& hostNames);

}  // namespace tivelka
