/*
 * Sorts the words into files and options in one pass, checking each option against the caller's
 * list; the first word it cannot accept sets the error and ends the pass, leaving the rest unread.
 */
#include "shell/batch_arguments.h"

namespace tivelka {

std::optional<std::string> ParsedArguments::value(std::string_view name) const {
  auto found = options.find(name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

ParsedArguments parseArguments(std::span<char* const> words, std::span<const OptionSpec> known) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    // A lone "-" is shorter than two characters and so counts as a file name.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      parsed.files.emplace_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = word.substr(0, word.find('='));
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& option : known)
      if (option.name == name) spec = &option;
    if (spec == nullptr) {
      parsed.error = "неизвестный ключ " + std::string(name);
      return parsed;
    }
    std::string value;
    if (name.size() < word.size()) {
      if (!spec->takesValue) {
        parsed.error = "ключ " + std::string(name) + " не принимает значения";
        return parsed;
      }
      value = word.substr(name.size() + 1);
    } else if (spec->takesValue) {
      if (i + 1 == words.size()) {
        parsed.error = "после ключа " + std::string(name) + " нужно значение";
        return parsed;
      }
      // The next word is taken whatever it looks like, so "-o -" gives the value "-".
      value = words[++i];
    }
    // A repeated option overwrites its earlier value, so the last one wins.
    parsed.options[std::string(name)] = value;
  }
  return parsed;
}

}  // namespace tivelka
