/*
 * Maps a run's status to its fixed text through one stateless switch.
 */
#include "machine/run_messages.h"

#include "base/cp866.h"

namespace tivelka {

std::string_view runShortMessage(RunStatus status) {
  switch (status) {
    case statusOverflow: return "   Переполнение!"_cp866;
    case statusDivideByZero: return "  Деление на ноль!"_cp866;
    case statusFinished: return "    Ошибок нет."_cp866;
    case statusInterrupted: return "    Прерывание."_cp866;
    case statusRunning: break;
  }
  // Also reached by a value outside the enumeration, which matches no case.
  return {};
}

}  // namespace tivelka
