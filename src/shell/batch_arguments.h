#pragma once
// The words after a batch subcommand: file names and options, in any order.
// "--name VALUE" and "--name=VALUE" give an option its value; "--" ends the options.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tivelka {

struct OptionSpec {
  std::string_view name;  // with its dashes: "-o", "--input"
  bool takesValue = false;
};

struct ParsedArguments {
  std::vector<std::string> files;
  std::map<std::string, std::string, std::less<>> options;  // a flag has an empty value
  std::string error;  // empty when the words were understood

  bool has(std::string_view name) const { return options.find(name) != options.end(); }
  std::optional<std::string> value(std::string_view name) const;
};

ParsedArguments parseArguments(std::span<char* const> words, std::span<const OptionSpec> known);

}  // namespace tivelka
