/*
 * Maps host error numbers to DOS codes, and those codes to their message texts. A failure on a
 * path goes through dosErrorForPath, which singles out a missing directory and leaves the rest to
 * the errno table. The two tables are separate: a code without a message entry still gets the
 * access error's text.
 */
#include "files/host/dos_error.h"

#include <algorithm>
#include <cerrno>

#include "files/host/file_system.h"
#include "base/cp866.h"

namespace tivelka {
namespace {

struct DosErrorEntry {
  DosErrorCode code;
  std::string_view message;
};

// Shared by code 5 and the fallback for codes that are not in the table.
constexpr std::string_view kAccessDenied = "             Ошибка доступа."_cp866;

constexpr DosErrorEntry kDosErrorMessages[] = {
    {1, "          Неверная длина файла."_cp866},
    {2, "             Файл не найден."_cp866},
    {3, "          Директория не найдена."_cp866},
    {4, " Очень много блоков управления файлами."_cp866},
    {5, kAccessDenied},
    {19, "      Не достаточно места на диске."_cp866},
    {21, "       Дискета защищена от записи."_cp866},
    {28, "       Дискета не отформатирована."_cp866},
    {60, "           Неверное имя файла."_cp866},
    {70, "           Файл очень длинный."_cp866},
    {80, "          Неверная длина файла."_cp866},
    {100, "         Диск защищен от записи."_cp866},
    {101, "        Неверный номер устройства."_cp866},
    {102, "          Устройство не готово."_cp866},
    {103, "            Неверная команда."_cp866},
    {104, "              Ошибка CRC."_cp866},
    {105, "         Ошибка доступа к ДОС."_cp866},
    {106, "             Ошибка поиска."_cp866},
    {107, "        Диск не отформатирован."_cp866},
    {108, "           Сектор не найден."_cp866},
    {109, "           Кончилась бумага."_cp866},
    {110, "            Ошибка записи."_cp866},
    {111, "            Ошибка чтения."_cp866},
    {112, "        ДОСу пришли кранты!!!"_cp866},
};

}  // namespace

std::string_view dosErrorMessage(DosErrorCode code) {
  for (const DosErrorEntry& entry : kDosErrorMessages)
    if (entry.code == code) return entry.message;
  return kAccessDenied;
}

std::string_view dosErrorLine(DosErrorCode code) {
  std::string_view message = dosErrorMessage(code);
  // For a text of blanks only, the search gives npos, and min turns that into the whole length.
  message.remove_prefix(std::min(message.find_first_not_of(' '), message.size()));
  // On an emptied text npos + 1 wraps to 0, so nothing more is removed.
  message.remove_suffix(message.size() - (message.find_last_not_of(' ') + 1));
  return message;
}

DosErrorCode dosErrorFromErrno(int errorNumber, Transfer transfer) {
  switch (errorNumber) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;  // over the file-size limit, too
    case ENAMETOOLONG:
    case EILSEQ: return kErrorBadFileName;
    case EROFS: return kErrorDiskWriteProtected;
    case ENXIO:
    case ENODEV: return kErrorBadUnit;
    case ENOMEDIUM: return kErrorDriveNotReady;
    // The only case where the transfer's direction changes the code.
    case EIO: return transfer == Transfer::reading ? kErrorReadFault : kErrorWriteFault;
    default: return kErrorAccessDenied;
  }
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Steps back over a run of slashes: "a//b" gives "a". When nothing but slashes precede the name,
  // as in "/b", the root is the answer.
  std::size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

DosErrorCode dosErrorForPath(FileSystem& files, int errorNumber, const std::string& path,
                             Transfer transfer) {
  // Only ENOENT is ambiguous enough for a second lookup. Any failure to look at the directory, not
  // just its absence, gives error 3.
  if (errorNumber == ENOENT) {
    FileStatus directory;
    if (files.status(directoryOf(path), true, directory) != 0) return kErrorPathNotFound;
  }
  return dosErrorFromErrno(errorNumber, transfer);
}

}  // namespace tivelka
