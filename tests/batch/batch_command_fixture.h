#pragma once
// The built program run on files in a temporary directory, as the batch command
// tests see it: exit status, standard output and standard error.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/formats/memory_image.h"
#include "base/cp866.h"
#include "support/temporary_directory.h"

extern char** environ;

namespace tivelka::test {

struct Outcome {
  // Stays -1 if the program could not be started; a program killed by a signal gives 128 plus the
  // signal number.
  int exitStatus = -1;
  std::string out;
  std::string err;
};

inline std::string cp866(std::string_view utf8) {
  std::string text;
  utf8ToCp866(utf8, text);
  return text;
}

// Runs the built program with these arguments, standard input from `input`, standard
// output to a file of `dir` or (`outputToPipe`) to a pipe, and the test's environment
// with the variables of `environment` ("NAME=VALUE") set.
inline Outcome runTivelka(const TemporaryDirectory& dir, std::vector<std::string> arguments,
                          const std::string& input = "", bool outputToPipe = false,
                          const std::vector<std::string>& environment = {}) {
  std::string in = dir.put(".stdin", input), out = dir.path(".stdout"), err = dir.path(".stderr");
  int pipeEnds[2] = {-1, -1};
  if (outputToPipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  if (outputToPipe)
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  arguments.insert(arguments.begin(), TIVELKA_BINARY);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables(environment);
  std::vector<char*> envp;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string_view name(*variable);
    name = name.substr(0, name.find('=') + 1);
    bool replaced = false;
    for (const std::string& given : variables) replaced = replaced || given.compare(0, name.size(), name) == 0;
    if (!replaced) envp.push_back(*variable);
  }
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Outcome outcome;
  bool spawned = posix_spawn(&pid, TIVELKA_BINARY, &actions, nullptr, argv.data(), envp.data()) == 0;
  if (outputToPipe) {
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      outcome.out.append(buffer, std::size_t(got));
    ::close(pipeEnds[0]);
  }
  if (spawned) {
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (!outputToPipe) outcome.out = contentOf(out);
  outcome.err = contentOf(err);
  return outcome;
}

class BatchCommandTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.path(name); }
  std::string put(const std::string& name, const std::string& bytes) const {
    return dir_.put(name, bytes);
  }

  // Runs the program with these arguments, standard input from `input`, standard
  // output to a file or (`outputToPipe`) to a pipe.
  Outcome tivelka(std::vector<std::string> arguments, const std::string& input = "",
                  bool outputToPipe = false) const {
    return runTivelka(dir_, std::move(arguments), input, outputToPipe);
  }

  TemporaryDirectory dir_;
};

// Standard output of a shell command run in `directory` with the built program first
// on the PATH, and its exit status.
inline std::pair<std::string, int> shellOutput(const std::string& directory, const std::string& command) {
  std::string binaryDirectory = std::string(TIVELKA_BINARY).substr(0, std::string(TIVELKA_BINARY).rfind('/'));
  std::string line =
      "cd '" + directory + "' && export PATH='" + binaryDirectory + "':\"$PATH\" && " + command;
  std::FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  int status = ::pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

inline std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Cells not listed are 0, and of two entries for one address the later wins.
inline std::string imageOf(std::initializer_list<std::pair<int, uint16_t>> cells) {
  MemoryCells memory{};
  for (auto [address, word] : cells) memory[address] = word;
  return memoryImageBytes(memory);
}

}  // namespace tivelka::test
