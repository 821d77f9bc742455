/*
 * Takes a program from raw text or image bytes to a result. The bytes are checked and wrapped,
 * handedProgramFile makes them runnable, and then either the whole task is graded or only its
 * sample cases are run. GradingPool runs jobs on its own threads while each caller waits for its
 * own; one mutex guards the queue and the jobs' completion.
 */
#include "class/class_grading.h"

#include <algorithm>

#include "base/cp866.h"
#include "base/source_text.h"
#include "batch/check_report.h"
#include "batch/grade_runner.h"
#include "batch/batch_output.h"
#include "batch/source_decoding.h"
#include "files/formats/memory_image.h"

namespace tivelka {

ProgramReading sourceOfText(std::string_view utf8) {
  ProgramReading reading;
  DecodedSource decoded = decodeUtf8Text(utf8);
  if (decoded.error != SourceDecodingError::none) {
    reading.problem = "строка " + std::to_string(decoded.errorAt.line) + ", столбец " +
                      std::to_string(decoded.errorAt.column) + ": " +
                      cp866ToUtf8(withoutLeadingBlanks(sourceDecodingMessage(decoded.error)));
    return reading;
  }
  if (decoded.text.size() > kSourceByteLimit) {
    reading.problem = "текст длиннее " + std::to_string(kSourceByteLimit) +
                      " байт, больше редактор не берёт";
    reading.tooLong = true;
    return reading;
  }
  // The end mark is added after the length check, so it does not count towards the limit.
  reading.program = HandedProgram{ProgramKind::source, decoded.text + kEndOfText};
  return reading;
}

ProgramReading imageOfBytes(std::string_view bytes) {
  ProgramReading reading;
  if (bytes.size() != kCodeImageBytes) {
    reading.problem = "образ памяти - ровно " + std::to_string(kCodeImageBytes) + " байт, а пришло " +
                      std::to_string(bytes.size());
    // Set only for too many bytes; a short image is refused without it.
    reading.tooLong = bytes.size() > kCodeImageBytes;
    return reading;
  }
  reading.program = HandedProgram{ProgramKind::image, std::string(bytes)};
  return reading;
}

std::string handInFileName(ProgramKind kind) {
  return kind == ProgramKind::image ? "ПРОГРАММА.ZKB" : "ПРОГРАММА.ZKS";
}

std::optional<ProgramFile> handedProgramFile(const HandedProgram& program, FileProblem& problem) {
  return programOfBytes(handInFileName(program.kind), program.bytes, problem);
}

GradingRecord gradeHandIn(const GradeTask& task, const TaskVersionRecord& version,
                          const HandedProgram& program, int64_t now) {
  GradingRecord grading;
  grading.versionId = version.id;
  grading.versionNumber = version.number;
  grading.total = task.totalPoints();
  grading.graded = now;
  FileProblem problem;
  std::optional<ProgramFile> file = handedProgramFile(program, problem);
  if (!file) {
    grading.unusable = problem.text;
    // Each case gets a failed result with the same reason, so the grading still has one entry per
    // case of the task.
    grading.cases.resize(task.cases.size(), CaseResult{false, problem.text, 0});
  } else {
    PupilVerdict verdict = gradeProgram(task, handInFileName(program.kind), *file);
    grading.points = verdict.points;
    for (const CaseVerdict& result : verdict.cases)
      grading.cases.push_back({result.passed, result.reason, result.steps});
  }
  grading.mark = task.markOf(grading.points).value_or("");
  return grading;
}

SampleRuns runSamples(const GradeTask& task, const HandedProgram& program) {
  SampleRuns samples;
  FileProblem problem;
  std::optional<ProgramFile> file = handedProgramFile(program, problem);
  if (!file) {
    samples.unusable = problem.text;
    samples.report = checkUnusable(task, problem.text).report;
    return samples;
  }
  for (const GradeCase& graded : task.cases) {
    if (!graded.sample) continue;
    CaseRun run = runCase(file->memory, graded, task, graded.boardLines.size() + kExtraLinesShown);
    // An empty reason is what marks a run as passed.
    samples.runs.push_back({graded.name, run.reason.empty(), run.reason, graded.keys,
                            graded.boardLines, std::move(run.lines)});
  }
  samples.report = checkSamples(task, *file).report;
  return samples;
}

// The file is parsed without the lock, so a slow parse does not hold up other lookups. Two threads
// may then parse the same version; the later result replaces the equal earlier one. A failed parse
// is not kept and is tried again next time.
std::shared_ptr<const GradeTask> TaskFiles::task(const TaskVersionRecord& version) {
  {
    std::lock_guard lock(mutex_);
    auto found = tasks_.find(version.id);
    if (found != tasks_.end()) return found->second;
  }
  GradeTaskReading reading = parseGradeTask(version.file, "ЗАДАНИЕ.toml");
  if (!reading.task) return nullptr;
  auto task = std::make_shared<const GradeTask>(std::move(*reading.task));
  std::lock_guard lock(mutex_);
  // A full map is emptied whole. Tasks in use live on through the callers' shared pointers.
  if (tasks_.size() >= kKept) tasks_.clear();
  tasks_[version.id] = task;
  return task;
}

struct GradingPool::Job {
  std::function<void()> work;
  bool done = false;
  std::exception_ptr failure;
  std::condition_variable finished;
};

GradingPool::GradingPool(unsigned threads, std::size_t queueLimit) : queueLimit_(queueLimit) {
  // At least one thread is started even for 0, or run() would wait forever.
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) threads_.emplace_back([this] { work(); });
}

// Jobs already queued are still done, because a thread leaves only when the queue is empty.
GradingPool::~GradingPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// Must not be called from within a job: with one thread, it would wait for itself.
bool GradingPool::run(const std::function<void()>& work) {
  auto job = std::make_shared<Job>();
  job->work = work;
  std::unique_lock lock(mutex_);
  // Only waiting jobs count: 2 threads and a limit of 3 allow 5 jobs at once.
  if (queue_.size() >= queueLimit_ || stopping_) return false;
  queue_.push_back(job);
  wake_.notify_one();
  job->finished.wait(lock, [&] { return job->done; });
  // A job's exception surfaces in the thread that asked for it.
  if (job->failure) std::rethrow_exception(job->failure);
  return true;
}

void GradingPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping
    std::shared_ptr<Job> job = queue_.front();
    queue_.pop_front();
    // Released while the job runs, so that other threads can take jobs and callers can queue them.
    lock.unlock();
    try {
      job->work();
    } catch (...) {
      // An exception leaving a thread's function would end the process.
      job->failure = std::current_exception();
    }
    lock.lock();
    // Set under the mutex, so the waiting caller cannot miss the change between its check and its
    // sleep.
    job->done = true;
    job->finished.notify_all();
  }
}

unsigned defaultGradingThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  // The core count may be reported as 0, where subtracting would wrap. So 0 and 1 give 1, 4 gives
  // 3 and 16 gives 8.
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 8u);
}

}  // namespace tivelka
