/*
 * Checks that known DOS error codes give their CP866 message with its leading spaces, and that
 * codes without a message share one general text.
 */
#include "files/dos_error.h"

#include <gtest/gtest.h>

#include "platform/cp866.h"

namespace tivelka {
namespace {

TEST(DosError, MessagesAreCentredAndUnknownCodesReadAsAccessErrors) {
  EXPECT_EQ(dosErrorMessage(1), "          Неверная длина файла."_cp866);
  EXPECT_EQ(dosErrorMessage(112), "        ДОСу пришли кранты!!!"_cp866);
  for (DosErrorCode unknown : {0, 32, -1, 999})
    EXPECT_EQ(dosErrorMessage(unknown), "             Ошибка доступа."_cp866) << unknown;
}

}  // namespace
}  // namespace tivelka
