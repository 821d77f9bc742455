/*
 * Converts a ClassCopy to JSON text and back. Writing builds the whole document from the copy.
 * Reading bounds the length and the nesting, checks the format's name and version, then fills the
 * copy through Fields, which throws Damage at the first broken rule. readClassFile turns that into
 * a problem text, so a caller gets either a complete copy or a reason. Hand-ins are read last,
 * because they refer to pupils and tasks by values that can only be checked once both lists are
 * known.
 */
#include "class/class_file.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <utility>

#include "class/class_secrets.h"
#include "class/store_rows.h"
#include "files/formats/memory_image.h"

namespace tivelka {
namespace {

using json = nlohmann::json;

constexpr const char* kFormatName = "tivelka-class";
// How deep the format nests (the file, its hand-ins, a hand-in, its gradings, a
// grading, its cases, a case): anything deeper is not built while reading.
constexpr int kDeepestLevel = 7;
// A grading's cases, and the texts of a grading (a mark, why a program could not run,
// why a case failed): far beyond what the grader writes.
constexpr std::size_t kCasesPerGrading = 10000;
constexpr std::size_t kGradingTextBytes = 64 * 1024;
// A task's title as its file gives it.
constexpr std::size_t kTitleBytes = 4096;

json bytesField(const std::string& bytes) { return base64Of(bytes); }

// An absent moment is written as null, not left out: the reader refuses an object that lacks a
// field.
json optionalMoment(const std::optional<int64_t>& moment) { return moment ? json(*moment) : json(nullptr); }

// The field names here must match those readGrading asks for; a name changed on one side alone
// makes every exported file unreadable.
json gradingJson(const ClassCopy::Grading& grading) {
  json cases = json::array();
  for (const CaseResult& result : grading.cases)
    cases.push_back({{"passed", result.passed}, {"reason", result.reason}, {"steps", result.steps}});
  return {{"version", grading.versionNumber}, {"points", grading.points}, {"total", grading.total},
          {"mark", grading.mark}, {"unusable", grading.unusable}, {"graded", grading.graded},
          {"cases", std::move(cases)}};
}

// What is wrong with the file, at which field.
struct Damage {
  // The place and the reason already joined, as Fields::fail builds them.
  std::string text;
};

// One object of the file, read field by field against its limits; `where` names it
// in the messages ("handIns[3].gradings[0]").
class Fields {
 public:
  // The members are set before the body runs, so fail can already name the place when the value is
  // no object.
  Fields(const json& value, std::string where) : value_(value), where_(std::move(where)) {
    if (!value_.is_object()) fail("", "нужен объект");
  }

  // Optional values also go through here, so a missing field is damage while a null one is
  // returned and left to the caller's type check.
  const json& field(const char* name) const {
    auto found = value_.find(name);
    if (found == value_.end()) fail(name, "нет поля");
    return *found;
  }
  // Both bounds are inclusive. A number written with a fraction or exponent, such as 1.0, is
  // refused, because the parser holds it as floating point.
  int64_t integer(const char* name, int64_t least, int64_t most) const {
    const json& value = field(name);
    if (!value.is_number_integer()) fail(name, "нужно целое число");
    // The library keeps large positive numbers as unsigned, and converting one would wrap:
    // 9223372036854775808 would turn into INT64_MIN and pass the range of moment(). So it is
    // refused before the conversion.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) fail(name, "число вне границ");
    int64_t number = value.get<int64_t>();
    if (number < least || number > most) fail(name, "число вне границ");
    return number;
  }
  int64_t moment(const char* name) const { return integer(name, INT64_MIN, INT64_MAX); }
  // Only an explicit null means no moment; any other value must be an integer.
  std::optional<int64_t> optionalMoment(const char* name) const {
    if (field(name).is_null()) return std::nullopt;
    return moment(name);
  }
  bool truth(const char* name) const {
    const json& value = field(name);
    if (!value.is_boolean()) fail(name, "нужно true или false");
    return value.get<bool>();
  }
  std::string text(const char* name, std::size_t longest) const {
    const json& value = field(name);
    if (!value.is_string()) fail(name, "нужна строка");
    const std::string& text = value.get_ref<const std::string&>();
    // The length is in bytes of UTF-8, not in characters, so callers with a limit in characters
    // pass four times as many.
    if (text.size() > longest) fail(name, "слишком длинно");
    return text;
  }
  // The result is one of the two words given, so callers can map it to an enum without handling a
  // third case.
  std::string word(const char* name, const char* first, const char* second) const {
    std::string word = text(name, 16);
    if (word != first && word != second) fail(name, std::string("нужно ") + first + " или " + second);
    return word;
  }
  // Base64 of at most `longest` bytes.
  std::string bytes(const char* name, std::size_t longest) const {
    // The limit is put on the encoded text, before it is decoded, in groups of four characters for
    // three bytes: 32 bytes allow (32 + 2) / 3 * 4 = 44 characters. Shorter values pass, so a
    // caller that needs an exact size compares it afterwards.
    std::optional<std::string> bytes = bytesOfBase64(text(name, (longest + 2) / 3 * 4));
    if (!bytes) fail(name, "нужны байты в Base64");
    return *bytes;
  }
  // An array of at most `most` objects, each handed to `read` with its name.
  template <class Read>
  void each(const char* name, std::size_t most, Read read) const {
    const json& value = field(name);
    if (!value.is_array()) fail(name, "нужен список");
    // The count is checked before the first entry is read, so an overlong list costs no work on
    // its entries.
    if (value.size() > most) fail(name, "больше " + std::to_string(most) + " записей");
    for (std::size_t i = 0; i < value.size(); ++i)
      read(Fields(value[i], where_ + (where_.empty() ? "" : ".") + name + "[" + std::to_string(i) + "]"));
  }

  // Joins the place and the field: "tasks[2]" and "title" give "tasks[2].title: ...". An empty
  // name blames the object itself, and at the root, where both are empty, the reason stands alone.
  // Throwing ends the whole reading, so callers need no clean-up of half-filled records.
  [[noreturn]] void fail(const std::string& name, const std::string& what) const {
    std::string at = where_ + (where_.empty() || name.empty() ? "" : ".") + name;
    throw Damage{(at.empty() ? "" : at + ": ") + what};
  }

 private:
  // A reference into the parsed document, which must outlive each Fields made from it.
  const json& value_;
  std::string where_;
};

// Reads a task together with its versions, parsing each task file as it goes. The title is
// compared last, since it depends on the final version.
ClassCopy::Task readTask(const Fields& fields) {
  ClassCopy::Task task;
  task.title = fields.text("title", kTitleBytes);
  task.scoring = scoringOf(fields.word("scoring", "best", "last"));
  task.opensAt = fields.optionalMoment("opensAt");
  task.closesAt = fields.optionalMoment("closesAt");
  task.created = fields.moment("created");
  std::string latestTitle;
  fields.each("versions", kVersionsPerTask, [&](const Fields& version) {
    int number = static_cast<int>(version.integer("number", 1, kVersionsPerTask));
    // Each number must be one more than the count read so far: 1, 2, 3 pass, while 1, 3 fails at
    // the second entry. readGrading relies on this when it takes the number of versions as the
    // highest valid version.
    if (number != static_cast<int>(task.versions.size()) + 1) version.fail("number", "версии идут по порядку с 1");
    std::string file = version.bytes("file", kTaskByteLimit);
    // The server grades on it: a version it could not read is refused here.
    GradeTaskReading reading = parseGradeTask(file, "ЗАДАНИЕ.toml");
    if (!reading.task) version.fail("file", reading.error.text);
    // Overwritten by each version; as they come in ascending order, the last one to write it is
    // the latest.
    latestTitle = reading.task->title;
    // The file's text is moved away here, so parsing has to come before this.
    task.versions.push_back({number, std::move(file), version.moment("uploaded")});
  });
  // Comes before the title check, which would otherwise compare with an empty latestTitle and
  // blame the title for a missing version.
  if (task.versions.empty()) fields.fail("versions", "у задания нет ни одной версии");
  // A task is shown by its latest version's title, as the server takes it from the file.
  if (task.title != latestTitle) fields.fail("title", "не то, что в последней версии задания");
  return task;
}

// Needs the task with all its versions read: they are numbered from 1 without gaps, so a version
// within 1 and their count surely exists. Counts are unsigned in the record but are read as
// signed, hence the upper bound of INT64_MAX.
ClassCopy::Grading readGrading(const Fields& fields, const ClassCopy::Task& task) {
  ClassCopy::Grading grading;
  grading.versionNumber =
      static_cast<int>(fields.integer("version", 1, static_cast<int64_t>(task.versions.size())));
  grading.points = static_cast<uint64_t>(fields.integer("points", 0, INT64_MAX));
  grading.total = static_cast<uint64_t>(fields.integer("total", 0, INT64_MAX));
  if (grading.points > grading.total) fields.fail("points", "больше, чем total");
  grading.mark = fields.text("mark", kGradingTextBytes);
  grading.unusable = fields.text("unusable", kGradingTextBytes);
  grading.graded = fields.moment("graded");
  fields.each("cases", kCasesPerGrading, [&](const Fields& result) {
    grading.cases.push_back({result.truth("passed"), result.text("reason", kGradingTextBytes),
                             static_cast<uint64_t>(result.integer("steps", 0, INT64_MAX))});
  });
  return grading;
}

// Counts a pupil's hand-ins of a task, against the limit a server keeps.
using HandInCounts = std::map<std::pair<int, std::size_t>, std::size_t>;

// Checks the hand-in's references against what was read before it: `numbers` holds the pupils'
// numbers and `copy.tasks` all the tasks. `counts` must be the same map for all the hand-ins of a
// file.
ClassCopy::HandIn readHandIn(const Fields& fields, const ClassCopy& copy, const std::set<int>& numbers,
                             HandInCounts& counts) {
  ClassCopy::HandIn handIn;
  handIn.pupilNumber = static_cast<int>(fields.integer("pupil", 1, kPupilsPerClass));
  if (!numbers.count(handIn.pupilNumber)) fields.fail("pupil", "такого ученика в файле нет");
  // The task is an index from 0 into the file's own list, whereas the pupil is given by number,
  // which need not match a position.
  handIn.task = static_cast<std::size_t>(fields.integer("task", 0, kTasksPerClass - 1));
  if (handIn.task >= copy.tasks.size()) fields.fail("task", "такого задания в файле нет");
  // A new pair starts at zero, so the first hand-in counts as 1. The bound on the whole list would
  // not stop one pupil from filling it with a single task.
  if (++counts[{handIn.pupilNumber, handIn.task}] > kHandInsPerTask)
    fields.fail("", "больше " + std::to_string(kHandInsPerTask) + " сдач ученика по заданию");
  bool image = fields.word("kind", "source", "image") == "image";
  handIn.kind = image ? ProgramKind::image : ProgramKind::source;
  // A source as the loader keeps it (with its final 0x1A), or a whole memory image.
  handIn.program = fields.bytes("program", image ? kCodeImageBytes : kSourceByteLimit + 1);
  // The limit above lets shorter data through, so an image is held to its exact size here, and a
  // source must have at least one byte.
  if (image ? handIn.program.size() != kCodeImageBytes : handIn.program.empty())
    fields.fail("program", image ? "образ памяти не того размера" : "пустая программа");
  handIn.submitted = fields.moment("submitted");
  const ClassCopy::Task& task = copy.tasks[handIn.task];
  fields.each("gradings", kVersionsPerTask, [&](const Fields& grading) {
    handIn.gradings.push_back(readGrading(grading, task));
    // The newest grading is compared with the one before it. Versions 1, 3 pass, as gaps are
    // allowed; 2, 2 and 3, 1 are refused, so a hand-in has at most one grading for a version.
    if (handIn.gradings.size() > 1 &&
        handIn.gradings.back().versionNumber <= handIn.gradings[handIn.gradings.size() - 2].versionNumber)
      grading.fail("version", "оценки идут по возрастанию версий");
  });
  if (handIn.gradings.empty()) fields.fail("gradings", "у сдачи нет оценки");
  return handIn;
}

// The order of the lists matters: pupils fill `numbers` and tasks fill `copy.tasks`, and
// readHandIn checks against both.
ClassCopy readCopy(const Fields& file) {
  ClassCopy copy;
  Fields schoolClass(file.field("class"), "class");
  // Four bytes is the longest UTF-8 character, so this first limit never refuses a name that is
  // within the limit in characters, which readName is given. The copy keeps the name readName
  // returns, not the raw text.
  NameReading name = readName(schoolClass.text("name", kClassNameCharacters * 4), kClassNameCharacters);
  if (!name.problem.empty()) schoolClass.fail("name", name.problem);
  copy.name = name.name;
  std::optional<std::string> code = codeDigits(schoolClass.text("code", 16), kClassCodeDigits);
  if (!code) schoolClass.fail("code", "нужен код класса из " + std::to_string(kClassCodeDigits) + " цифр");
  // Stored in the form shownClassCode makes from the digits, whatever spelling the file had.
  copy.code = shownClassCode(*code);
  copy.codeSalt = schoolClass.bytes("codeSalt", kCodeSaltBytes);
  // The limit in bytes() only keeps the salt from being too long; a short one is caught here.
  if (copy.codeSalt.size() != kCodeSaltBytes) schoolClass.fail("codeSalt", "не того размера");
  copy.created = schoolClass.moment("created");

  std::set<int> numbers;
  std::set<std::string> hashes;
  file.each("pupils", kPupilsPerClass, [&](const Fields& pupil) {
    int number = static_cast<int>(pupil.integer("number", 1, kPupilsPerClass));
    if (!numbers.insert(number).second) pupil.fail("number", "номер повторяется");
    NameReading pupilName = readName(pupil.text("name", kPupilNameCharacters * 4), kPupilNameCharacters);
    if (!pupilName.problem.empty()) pupil.fail("name", pupilName.problem);
    std::string hash = pupil.bytes("codeHash", kCodeHashBytes);
    if (hash.size() != kCodeHashBytes) pupil.fail("codeHash", "не того размера");
    // Two pupils with one hash are refused even when their numbers and names differ.
    if (!hashes.insert(hash).second) pupil.fail("codeHash", "повторяется");
    copy.pupils.push_back({number, pupilName.name, std::move(hash)});
  });
  file.each("tasks", kTasksPerClass, [&](const Fields& task) { copy.tasks.push_back(readTask(task)); });
  HandInCounts counts;
  // The limit is the product of the per-class and per-task limits, the most that pupils and tasks
  // at their maximum could hand in.
  file.each("handIns", kPupilsPerClass * kTasksPerClass * kHandInsPerTask, [&](const Fields& handIn) {
    copy.handIns.push_back(readHandIn(handIn, copy, numbers, counts));
  });
  return copy;
}

}  // namespace

// Builds the lists first and moves them into the document, so large Base64 texts are not copied
// again. A hand-in's task is written as the index it has in copy.tasks, so the tasks must be
// written in that same order.
std::string classFileText(const ClassCopy& copy) {
  json pupils = json::array();
  for (const ClassCopy::Pupil& pupil : copy.pupils)
    pupils.push_back({{"number", pupil.number}, {"name", pupil.name}, {"codeHash", bytesField(pupil.codeHash)}});
  json tasks = json::array();
  for (const ClassCopy::Task& task : copy.tasks) {
    json versions = json::array();
    for (const ClassCopy::Version& version : task.versions)
      versions.push_back(
          {{"number", version.number}, {"file", bytesField(version.file)}, {"uploaded", version.uploaded}});
    tasks.push_back({{"title", task.title}, {"scoring", scoringWord(task.scoring)},
                     {"opensAt", optionalMoment(task.opensAt)}, {"closesAt", optionalMoment(task.closesAt)},
                     {"created", task.created}, {"versions", std::move(versions)}});
  }
  json handIns = json::array();
  for (const ClassCopy::HandIn& handIn : copy.handIns) {
    json gradings = json::array();
    for (const ClassCopy::Grading& grading : handIn.gradings) gradings.push_back(gradingJson(grading));
    handIns.push_back({{"pupil", handIn.pupilNumber}, {"task", handIn.task}, {"kind", kindWord(handIn.kind)},
                       {"program", bytesField(handIn.program)}, {"submitted", handIn.submitted},
                       {"gradings", std::move(gradings)}});
  }
  json file = {{"format", kFormatName},
               {"version", kClassFileVersion},
               {"class",
                {{"name", copy.name},
                 {"code", copy.code},
                 {"codeSalt", bytesField(copy.codeSalt)},
                 {"created", copy.created}}},
               {"pupils", std::move(pupils)},
               {"tasks", std::move(tasks)},
               {"handIns", std::move(handIns)}};
  // Texts the store holds are UTF-8; anything else is kept readable rather than lost.
  return file.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

// Never throws Damage: each refusal comes back as a problem with no copy. The length is checked
// first, so an oversized text is not parsed at all.
ClassFileReading readClassFile(std::string_view text) {
  if (text.size() > kClassFileBytes)
    return {std::nullopt, "файл класса длиннее " + std::to_string(kClassFileBytes >> 20) + " МБ"};
  auto shallow = [](int depth, json::parse_event_t, json&) { return depth <= kDeepestLevel; };
  // With exceptions turned off, broken JSON yields a discarded value, which the next check
  // catches.
  json file = json::parse(text, shallow, false);
  if (file.is_discarded() || !file.is_object())
    return {std::nullopt, "это не файл класса: в нём не JSON-объект"};
  auto format = file.find("format");
  if (format == file.end() || *format != kFormatName) return {std::nullopt, "это не файл класса"};
  auto version = file.find("version");
  if (version == file.end() || !version->is_number_integer() || *version < 1)
    return {std::nullopt, "файл класса повреждён: нет номера версии формата"};
  // Judged before any content is read, so a file of a later format is reported as newer and not as
  // damaged at some field this reader does not find. Versions below 1 were refused above as
  // damage.
  if (*version > kClassFileVersion)
    return {std::nullopt, "файл класса новее этой программы (версия формата " + version->dump() +
                              ", программа знает до " + std::to_string(kClassFileVersion) + ")"};
  try {
    // The root has an empty name, so messages begin with the field itself, as in "pupils[0].name".
    return {readCopy(Fields(file, "")), ""};
  } catch (const Damage& damage) {
    return {std::nullopt, "файл класса повреждён: " + damage.text};
  }
}

}  // namespace tivelka
