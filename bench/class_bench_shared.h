#pragma once
// What the class server's benchmarks share: the task they hand in (ten cases of the
// sum of cells 20 and 21 and the code of a key, the first two samples), a pupil's
// right program for it, told apart by a comment as each pupil's own is, and the
// answer times' percentiles.

#include <algorithm>
#include <string>
#include <vector>

namespace tivelka::bench {

inline constexpr int kBenchTaskCases = 10;

inline std::string tenCaseTask() {
  std::string text = "title = \"Сумма и код клавиши\"\nstatement = \"Сложите ячейки 20 и 21.\"\n";
  for (int i = 0; i < kBenchTaskCases; ++i) {
    int a = i * 37 - 100, b = 250 - i * 11;
    char key = static_cast<char>('A' + i);
    text += "[[case]]\nname = \"случай " + std::to_string(i + 1) + "\"\n" +
            (i < 2 ? "sample = true\n" : "") + "set = [\"20=" + std::to_string(a) + "\", \"21=" +
            std::to_string(b) + "\"]\nkeys = \"" + key + "\"\nboard = [\"" + std::to_string(a + b) +
            "\", \"" + std::to_string(int(key)) + "\"]\n";
  }
  return text;
}

// The hand-in request's body of pupil number `pupil`.
inline std::string handInJson(std::size_t pupil) {
  return "{\"source\":\"ENT\\n; ученик " + std::to_string(pupil) +
         "\\n        LDA (A)\\n        ADD (B)\\n        IPRT\\n        IN\\n        IPRT\\n"
         "        HLT\\n        DS 25\\nA:      DW 0\\nB:      DW 0\\n\"}";
}

// The value at `fraction` of sorted answer times; 0 for none.
inline double percentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  std::size_t at = std::min(sorted.size() - 1, static_cast<std::size_t>(fraction * double(sorted.size())));
  return sorted[at];
}

}  // namespace tivelka::bench
