#pragma once
// What the class server takes in at most, each limit written once: the names people
// type, how many of each thing there may be, and how long a request may be. Every
// page and request checks against these; the documents name them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch_files.h"
#include "batch/grade_task.h"

namespace tivelka {

inline constexpr std::size_t kTeacherNameCharacters = 64;
inline constexpr std::size_t kClassNameCharacters = 80;
inline constexpr std::size_t kPupilNameCharacters = 80;
inline constexpr std::size_t kPasswordShortest = 10;
inline constexpr std::size_t kPasswordLongest = 256;

// A class may be a whole year of a school (every pupil of one course, one gradebook).
inline constexpr std::size_t kPupilsPerClass = 1000;
inline constexpr std::size_t kClassesPerTeacher = 100;
inline constexpr std::size_t kTasksPerClass = 200;
inline constexpr std::size_t kVersionsPerTask = 100;
inline constexpr std::size_t kHandInsPerTask = 300;  // one pupil's of one task

// A hand-in is at most the text editor's text (in code page 866, kSourceByteLimit
// bytes with CR LF line ends) or a memory image (kCodeImageBytes). Its request, in
// JSON, leaves room for every character written as \uXXXX.
inline constexpr std::size_t kJsonRequestBytes = 6 * kSourceByteLimit + 4096;
// A task file is at most the grader's kTaskByteLimit; its form leaves room for the
// form's other fields.
inline constexpr std::size_t kUploadRequestBytes = kTaskByteLimit + 64 * 1024;
// A pasted list of pupils: kPupilsPerClass names of kPupilNameCharacters, each
// character at most four bytes, with line ends.
inline constexpr std::size_t kRosterBytes = kPupilsPerClass * (kPupilNameCharacters * 4 + 2);
// Any other request (a sign-in, a small form).
inline constexpr std::size_t kSmallRequestBytes = 16 * 1024;

// A name as typed, its blanks at both ends dropped and those inside made single, or
// the reason it cannot be a name (in Russian): empty, too long, not UTF-8, holding a
// control character, a bidirectional mark or a backslash.
struct NameReading {
  std::string name;
  std::string problem;
};
NameReading readName(std::string_view typed, std::size_t longest);

// The characters of a UTF-8 text (the bytes that start one).
std::size_t characterCount(std::string_view text);

}  // namespace tivelka
