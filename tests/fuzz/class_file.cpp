// Any bytes read as a class file (tivelka class import) never crash the reader or
// take it too deep: a class comes out within the server's limits, or a reason in
// Russian. A class read is written back and read again to the same file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "class/class_file.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tivelka;
  ClassFileReading reading = readClassFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reading.copy) {
    check(!reading.problem.empty());
    return 0;
  }
  const ClassCopy& copy = *reading.copy;
  check(copy.pupils.size() <= kPupilsPerClass && copy.tasks.size() <= kTasksPerClass);
  for (const ClassCopy::Task& task : copy.tasks)
    check(!task.versions.empty() && task.versions.size() <= kVersionsPerTask);
  for (const ClassCopy::HandIn& handIn : copy.handIns) {
    check(handIn.task < copy.tasks.size() && !handIn.gradings.empty());
    for (const ClassCopy::Grading& grading : handIn.gradings)
      check(grading.versionNumber >= 1 &&
            grading.versionNumber <= static_cast<int>(copy.tasks[handIn.task].versions.size()) &&
            grading.points <= grading.total);
  }
  std::string written = classFileText(copy);
  ClassFileReading again = readClassFile(written);
  check(again.copy && classFileText(*again.copy) == written);
  return 0;
}
