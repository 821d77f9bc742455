#include "shell/program.h"

#include <cstdio>

#include "shell/batch_command.h"

namespace tivelka {

int programMain(int argc, char** argv) {
  int batchStatus = runBatchCommand(argc, argv);
  if (batchStatus >= 0) return batchStatus;
  std::fputs("tivelka " TIVELKA_VERSION "\n", stdout);
  return 0;
}

}  // namespace tivelka
