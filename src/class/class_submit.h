#pragma once
// "tivelka class submit URL TASK FILE": a hand-in from a lab computer, through the
// same JSON requests as the browser version's panel (sign in, the open tasks, the
// hand-in, sign out), with the same answer printed.

#include <string>

namespace tivelka {

inline constexpr int kSubmitAllPassed = 0;
inline constexpr int kSubmitNotAllPassed = 1;
inline constexpr int kSubmitFailed = 2;

// TASK is the task's number or its exact title; the codes come from
// TIVELKA_CLASS_CODE and TIVELKA_PERSONAL_CODE, or are asked on the terminal.
int submitHandIn(const std::string& url, const std::string& task, const std::string& file);

}  // namespace tivelka
