#include "shell/program.h"

#include <cstdio>

namespace tivelka {

int programMain(int, char**) {
  std::fputs("tivelka " TIVELKA_VERSION "\n", stdout);
  return 0;
}

}  // namespace tivelka
