/*
 * Sorts command-line words into files and options against a table of known options, and keeps the
 * first error as text. parseArguments returns at the first bad word, so a result with an error is
 * incomplete; the later checks report through fail, which leaves an earlier error in place.
 */
#include "batch/batch_arguments.h"

namespace tivelka {

std::optional<std::string> ParsedArguments::value(std::string_view name) const {
  auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  // parseArguments enters a name only together with a value, an empty one for an option that takes
  // none, so front() has an element.
  return found->second.front();
}

std::vector<std::string> ParsedArguments::values(std::string_view name) const {
  auto found = options.find(name);
  return found == options.end() ? std::vector<std::string>() : found->second;
}

void ParsedArguments::fail(std::string message) {
  if (error.empty()) error = std::move(message);
}

void ParsedArguments::requireOneFile(std::string_view command) {
  if (files.size() != 1) fail("команде " + std::string(command) + " нужен ровно один файл");
}

bool isHelpWord(std::string_view word) { return word == "--help" || word == "-h"; }

ParsedArguments parseArguments(std::span<char* const> words,
                               std::span<const OptionDescription> known) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    // A lone "-" is too short for an option and counts as a file, as does every word after "--".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      parsed.files.emplace_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (isHelpWord(word)) {
      parsed.help = true;
      return parsed;
    }
    // Only the first '=' splits: "--name=a=b" gives the value "a=b". Without one, find returns
    // npos and the name is the whole word.
    std::string_view name = word.substr(0, word.find('='));
    const OptionDescription* description = nullptr;
    for (const OptionDescription& option : known)
      if (option.name == name) description = &option;
    if (description == nullptr) {
      parsed.error = "неизвестный ключ " + std::string(name);
      return parsed;
    }
    if (parsed.has(name) && !description->repeatable) {
      parsed.error = "ключ " + std::string(name) + " указан дважды";
      return parsed;
    }
    std::string value;
    if (name.size() < word.size()) {
      if (!description->takesValue) {
        parsed.error = "ключ " + std::string(name) + " не принимает значения";
        return parsed;
      }
      value = word.substr(name.size() + 1);
    } else if (description->takesValue) {
      if (i + 1 == words.size()) {
        parsed.error = "после ключа " + std::string(name) + " нужно значение";
        return parsed;
      }
      // The next word is taken even if it begins with '-', and the loop then skips it.
      value = words[++i];
    }
    parsed.options[std::string(name)].push_back(std::move(value));
  }
  return parsed;
}

SourceEncoding sourceEncodingOption(ParsedArguments& arguments) {
  bool utf8 = arguments.has("--utf8"), cp866 = arguments.has("--cp866");
  if (utf8 && cp866) arguments.fail("ключи --utf8 и --cp866 исключают друг друга");
  return utf8 ? SourceEncoding::utf8 : cp866 ? SourceEncoding::cp866 : SourceEncoding::detected;
}

}  // namespace tivelka
