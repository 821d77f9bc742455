// Any bytes typed as a directory, taken as a host name or used as a pattern never
// crash the path rules, never leave C:, and always give valid upper-case 8.3 names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos/dos_names.h"
#include "files/dos/dos_paths.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tivelka;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const DosPath current{{"VROK", "SOURCE"}};

  PathChange change = changeDirectory(current, input);
  check(change.error == 0 || change.error == kErrorPathNotFound ||
        change.error == kErrorBadFileName || change.error == kErrorDriveNotReady);
  if (change.error != 0) check(change.path == current);
  check(dosPathText(change.path).size() <= kDosPathCapacity);
  for (const std::string& name : change.path.names)
    check(isValidDosName(name) && name == upperCaseName(name));

  if (std::optional<std::string> listed = dosNameOfHostName(input)) {
    check(isValidDosName(*listed) && *listed == upperCaseName(*listed));
    check(dosNameOfHostName(hostNameOfDosName(*listed)) == listed);
    std::vector<std::string> hosts = {std::string(input), hostNameOfDosName(*listed)};
    check(lookUpHostName(hosts, *listed) == hostNameOfDosName(*listed));
    check(listedNames(hosts).size() == 1);
    check(matchesDosPattern(*listed, "*.*"));
  }
  std::size_t split = input.find('|');
  if (split != std::string_view::npos)
    matchesDosPattern(input.substr(0, split), input.substr(split + 1));
  return 0;
}
