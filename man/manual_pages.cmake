# The manual pages as installed: each source page with the program's version and a
# date in its title line (the day of the build, or SOURCE_DATE_EPOCH's where that is
# set, as a Debian build sets it to the changelog's date), after the Cyrillic
# letters' fallbacks (cyrillic_fallbacks.roff).

set(TIVELKA_VERSION ${PROJECT_VERSION})
string(TIMESTAMP TIVELKA_MAN_DATE "%Y-%m-%d" UTC)
set(TIVELKA_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(TIVELKA_CYRILLIC_FALLBACKS ${PROJECT_SOURCE_DIR}/man/cyrillic_fallbacks.roff)
file(READ ${TIVELKA_CYRILLIC_FALLBACKS} fallbacks)
foreach(page tivelka.1 tivelka.ru.1)
  set(source ${PROJECT_SOURCE_DIR}/man/${page})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source} ${TIVELKA_CYRILLIC_FALLBACKS})
  file(READ ${source} text)
  file(CONFIGURE OUTPUT ${TIVELKA_MAN_DIR}/${page} CONTENT "${fallbacks}${text}" @ONLY)
endforeach()

install(FILES ${TIVELKA_MAN_DIR}/tivelka.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TIVELKA_MAN_DIR}/tivelka.ru.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1
  RENAME tivelka.1)
