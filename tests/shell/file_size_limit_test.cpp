// A write over the file-size limit (a real RLIMIT_FSIZE in the child that runs the
// built program) fails as on a full disk: the program goes on, the old file stays.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "files/formats/memory_image.h"
#include "support/pty_child.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;
using test::contentOf;
using test::PtyChild;

void limitFileSize(rlim_t bytes) {
  rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<std::string> namesIn(const test::TemporaryDirectory& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.root()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// F2 of a text over the limit: the error box, the text still changed (the emergency
// save at SIGTERM tries to save it and, over the limit too, says it could not), the
// file as it was, no other file; the program ends by SIGTERM, never by SIGXFSZ.
TEST(FileSizeLimit, AFullScreenSaveOverTheLimitShowsTheErrorAndKeepsTheText) {
  test::TemporaryDirectory dir;
  std::string old;
  for (int line = 0; old.size() < 3000; ++line) old += "; line " + std::to_string(line) + "\r\n";
  old += '\x1A';
  const std::string file = dir.put("B.ZKS", old);
  const std::string startup = dir.root().string();
  PtyChild child([&] {
    if (::chdir(startup.c_str()) != 0) return 91;
    limitFileSize(2048);
    ::execl(TIVELKA_BINARY, TIVELKA_BINARY, "B.ZKS", static_cast<char*>(nullptr));
    return 92;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.readUntil("Версия 1.0"));  // the About box, over B.ZKS
  child.type("\r");
  child.type("X\x1bOQ");
  ASSERT_TRUE(child.readUntil("Не достаточно места на диске.")) << child.output();
  child.signal(SIGTERM);
  EXPECT_EQ(child.waitForExit(), 128 + SIGTERM);
  EXPECT_NE(child.output().find("tivelka: незаписанный текст сохранить не удалось"),
            std::string::npos);
  EXPECT_EQ(contentOf(file), old);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"B.ZKS"});
  EXPECT_TRUE(child.settingsRestored());
}

struct BatchOutcome {
  int status = -1;  // as a shell reports it
  std::string err;
};

// The program with these arguments in `dir`, standard output to OUT.TXT there, under
// a file-size limit of 100 bytes; standard error is a pipe, which the limit spares.
BatchOutcome underTheLimit(const test::TemporaryDirectory& dir, std::vector<std::string> words) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  const std::string directory = dir.root().string();
  std::vector<char*> argv{const_cast<char*>(TIVELKA_BINARY)};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    int out = ::open((directory + "/OUT.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::chdir(directory.c_str()) != 0 || out < 0) ::_exit(91);
    ::dup2(out, 1);
    ::dup2(pipeEnds[1], 2);
    limitFileSize(100);
    ::execv(TIVELKA_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  BatchOutcome outcome;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    outcome.err.append(buffer, std::size_t(got));
  ::close(pipeEnds[0]);
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child)
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

TEST(FileSizeLimit, TheBatchCommandsGiveTheirOneLineErrorAndLeaveTheOldFile) {
  const std::string kOld = "old file";
  struct Case {
    std::vector<std::string> words;
    std::string output;  // the file named, "" for standard output
    std::string err;
  } const cases[] = {
      {{"asm", "A.ZKS"}, "A.ZKB", "tivelka: A.ZKB: Не достаточно места на диске.\n"},
      {{"asm", "A.ZKS", "-o", "NEW.ZKB"}, "NEW.ZKB",
       "tivelka: NEW.ZKB: Не достаточно места на диске.\n"},
      {{"disasm", "A.ZKB", "-o", "D.ZKS"}, "D.ZKS",
       "tivelka: D.ZKS: Не достаточно места на диске.\n"},
      // A hard-linked output is written in place; cut short, it says what that cost.
      {{"asm", "A.ZKS", "-o", "LINKED.ZKB"}, "LINKED.ZKB",
       "tivelka: LINKED.ZKB: Не достаточно места на диске. Файл записывался на месте, его "
       "прежнее содержимое могло пострадать.\n"},
      {{"run", "A.ZKS", "--max-steps", "1000"}, "", "tivelka: не удалось записать стандартный вывод\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    test::TemporaryDirectory dir;
    dir.put("A.ZKS", "ENT\r\nL: IPRT\r\nJMP L\r\n\x1A");
    dir.put("A.ZKB", memoryImageBytes(MemoryCells{}));
    dir.put("D.ZKS", kOld);
    dir.put("LINKED.ZKB", kOld);
    fs::create_hard_link(dir.path("LINKED.ZKB"), dir.path("TWIN.ZKB"));
    const std::vector<std::string> before = namesIn(dir);
    BatchOutcome outcome = underTheLimit(dir, c.words);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.err);
    if (c.output == "LINKED.ZKB") {
      EXPECT_EQ(contentOf(dir.path("TWIN.ZKB")).size(), 100u);
    } else if (c.output == "NEW.ZKB") {
      EXPECT_FALSE(fs::exists(dir.path("NEW.ZKB")));
    } else if (c.output == "D.ZKS") {
      EXPECT_EQ(contentOf(dir.path("D.ZKS")), kOld);
    } else if (c.output == "A.ZKB") {
      EXPECT_EQ(contentOf(dir.path("A.ZKB")), memoryImageBytes(MemoryCells{}));
    }
    std::vector<std::string> after = namesIn(dir);
    std::erase(after, "OUT.TXT");
    EXPECT_EQ(after, before);  // no temporary file left
  }
}

}  // namespace
}  // namespace tivelka
