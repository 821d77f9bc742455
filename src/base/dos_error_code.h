#pragma once
// The error numbers every file failure is reported with, as plain data: the text's
// core names them for the stores it is given, the file layer gives them. Their
// messages, and the host's errors as these numbers, are in files/host/dos_error.h.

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
inline constexpr DosErrorCode kErrorBadFileName = 60;
inline constexpr DosErrorCode kErrorSourceTooLong = 70;
inline constexpr DosErrorCode kErrorDiskWriteProtected = 100;
inline constexpr DosErrorCode kErrorBadUnit = 101;
inline constexpr DosErrorCode kErrorDriveNotReady = 102;
inline constexpr DosErrorCode kErrorWriteFault = 110;
inline constexpr DosErrorCode kErrorReadFault = 111;

}  // namespace tivelka
