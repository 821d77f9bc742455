#pragma once
// The message texts of the error numbers every file failure is reported with
// (base/dos_error_code.h), and the host's errors as those numbers.

#include <string>
#include <string_view>

#include "base/dos_error_code.h"

namespace tivelka {

// The error box's text for a code, code page 866, with the leading blanks that
// centre it in the box's 40 columns. Codes without a text of their own (0 included)
// read as an access error.
std::string_view dosErrorMessage(DosErrorCode code);
// The same text without the blanks that centre it, for a line of its own.
std::string_view dosErrorLine(DosErrorCode code);

enum class Transfer : bool { reading, writing };

// The code of a failed system call's error number, the one table for every file
// failure of the program. A device's I/O error is a read or a write fault after the
// transfer it broke; a write over the file-size limit (EFBIG) is a full disk, as
// is an exceeded quota; a directory in place of a file is an access error (the batch
// commands say so in words of their own); ENOENT is the file's absence, which
// `dosErrorForPath` tells from a missing directory.
DosErrorCode dosErrorFromErrno(int errorNumber, Transfer transfer);

class FileSystem;

// As `dosErrorFromErrno` for a failure on `path`: a file that is missing because the
// directory meant to hold it is missing is error 3.
DosErrorCode dosErrorForPath(FileSystem& files, int errorNumber, const std::string& path,
                             Transfer transfer);

// The directory part of a path: "." without a slash, "/" for a name at the root.
std::string directoryOf(const std::string& path);

}  // namespace tivelka
