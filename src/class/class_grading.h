#pragma once
// Grading in the server: a hand-in as the grader reads a file (batch/grade_runner.h,
// the same core as "tivelka grade", with the task's step and time bounds), on a
// fixed pool of threads with a bounded queue, so that a burst of hand-ins waits its
// turn and one beyond the queue is told to come again. A pupil's program only ever
// runs inside the machine emulator.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/batch_files.h"
#include "batch/grade_task.h"
#include "class/class_store.h"

namespace tivelka {

// A program as it is kept and exported: a source file's bytes (code page 866, CR LF
// line ends, a final 0x1A), as the text editor writes it, or a memory image.
struct HandedProgram {
  ProgramKind kind = ProgramKind::source;
  std::string bytes;
};

// What came in as a program, or why it cannot be one (a sentence in Russian);
// `tooLong` when it is over the loader's size.
struct ProgramReading {
  std::optional<HandedProgram> program;
  std::string problem;
  bool tooLong = false;
};
// A source text in Unicode, as the editor shows it: every character must be in code
// page 866, the text at most kSourceByteLimit bytes there.
ProgramReading sourceOfText(std::string_view utf8);
// A memory image: exactly kCodeImageBytes bytes.
ProgramReading imageOfBytes(std::string_view bytes);


// The name a hand-in goes by in reasons and in the exported folder.
std::string handInFileName(ProgramKind kind);

// The program translated (or read) as the grader reads its file; nothing after
// recording why not.
std::optional<ProgramFile> handedProgramFile(const HandedProgram& program, FileProblem& problem);

// The grading of a hand-in on a version of its task.
GradingRecord gradeHandIn(const GradeTask& task, const TaskVersionRecord& version,
                          const HandedProgram& program, int64_t now);

// A sample case run for "Проверить": the expected and the printed lines side by side.
struct SampleRun {
  std::string name;
  bool passed = false;
  std::string reason;
  std::string keys;
  std::vector<std::string> expected;
  std::vector<std::string> printed;
};
struct SampleRuns {
  std::string unusable;  // why the program cannot be run; the runs are then empty
  std::vector<SampleRun> runs;
  std::string report;  // the same as "tivelka check" shows, UTF-8 lines
};
SampleRuns runSamples(const GradeTask& task, const HandedProgram& program);

// The task of a version, read once and kept: versions never change.
class TaskFiles {
 public:
  // The task, or nothing when the stored file no longer reads (a newer program's).
  std::shared_ptr<const GradeTask> task(const TaskVersionRecord& version);

 private:
  static constexpr std::size_t kKept = 256;
  std::mutex mutex_;
  std::map<RowId, std::shared_ptr<const GradeTask>> tasks_;
};

class GradingPool {
 public:
  GradingPool(unsigned threads, std::size_t queueLimit);
  ~GradingPool();
  GradingPool(const GradingPool&) = delete;
  GradingPool& operator=(const GradingPool&) = delete;

  // Runs the job on one of the pool's threads and waits for it; false at once when
  // the queue is full.
  bool run(const std::function<void()>& job);

 private:
  struct Job;
  void work();

  std::size_t queueLimit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The pool's size for this machine: one thread fewer than it has cores, between 1 and 8.
unsigned defaultGradingThreads();

}  // namespace tivelka
