#pragma once
// The words after a batch subcommand: file names and options, in any order.
// "--name VALUE" and "--name=VALUE" give an option its value; "--" ends the options.
// An option given twice is an error unless it is repeatable. "--help" (or "-h") as
// an option asks for the command's usage instead, unless an error came first.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/source_decoding.h"

namespace tivelka {

struct OptionDescription {
  std::string_view name;  // with its dashes: "-o", "--input"
  bool takesValue = false;
  bool repeatable = false;  // each use adds a value
};

struct ParsedArguments {
  std::vector<std::string> files;
  // The values in the order given; a flag has one empty value.
  std::map<std::string, std::vector<std::string>, std::less<>> options;
  std::string error;  // empty when the words were understood
  bool help = false;  // the usage is asked for; the words after it are not read

  bool has(std::string_view name) const { return options.find(name) != options.end(); }
  std::optional<std::string> value(std::string_view name) const;
  // Every value of a repeatable option; none when it was not given.
  std::vector<std::string> values(std::string_view name) const;
  // Records an error unless an earlier one is already recorded.
  void fail(std::string message);
  // Records an error unless exactly one file was named.
  void requireOneFile(std::string_view command);
};

// "--help" or "-h".
bool isHelpWord(std::string_view word);

ParsedArguments parseArguments(std::span<char* const> words,
                               std::span<const OptionDescription> known);

// The reading of a source that "--utf8" or "--cp866" forces (the rule of
// shell/source_decoding.h without either); both at once are an error.
SourceEncoding sourceEncodingOption(ParsedArguments& arguments);

}  // namespace tivelka
