#pragma once
// The error numbers every file failure is reported with, and their message texts.

#include <string_view>

namespace tivelka {

// DOS error numbers as the platform reports them for the file operations, the
// system's own numbers (1 a memory image of the wrong length, 70 a source text too
// long, 60, 80), device errors as 100 + the device code, and 0 for a short read or
// write.
using DosErrorCode = int;

inline constexpr DosErrorCode kErrorShortTransfer = 0;
inline constexpr DosErrorCode kErrorWrongImageLength = 1;
inline constexpr DosErrorCode kErrorFileNotFound = 2;
inline constexpr DosErrorCode kErrorPathNotFound = 3;
inline constexpr DosErrorCode kErrorTooManyOpenFiles = 4;
inline constexpr DosErrorCode kErrorAccessDenied = 5;
inline constexpr DosErrorCode kErrorDiskFull = 19;
inline constexpr DosErrorCode kErrorWriteProtected = 21;
inline constexpr DosErrorCode kErrorBadFileName = 60;
inline constexpr DosErrorCode kErrorSourceTooLong = 70;

// The error box's text for a code, code page 866, with the leading blanks that
// centre it in the box's 40 columns. Codes without a text of their own (0 included)
// read as an access error.
std::string_view dosErrorMessage(DosErrorCode code);

// The code of a failed system call's error number.
DosErrorCode dosErrorFromErrno(int errorNumber);

}  // namespace tivelka
