# The icon in the hicolor theme: the SVG, and PNGs of the sizes the theme looks for,
# drawn from it at build time by rsvg-convert (librsvg2-bin). Without rsvg-convert
# only the SVG is installed.

set(TIVELKA_ICON ${PROJECT_SOURCE_DIR}/data/tivelka.svg)
install(FILES ${TIVELKA_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(TIVELKA_RSVG_CONVERT rsvg-convert)
if(NOT TIVELKA_RSVG_CONVERT)
  message(STATUS "rsvg-convert (librsvg2-bin) not found: the icon is installed as SVG only")
  return()
endif()
set(pngs)
foreach(size 16 32 48 64 128 256)
  set(directory ${CMAKE_BINARY_DIR}/icons/${size}x${size})
  add_custom_command(OUTPUT ${directory}/tivelka.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${TIVELKA_RSVG_CONVERT} --width=${size} --height=${size} --output=${directory}/tivelka.png
            ${TIVELKA_ICON}
    DEPENDS ${TIVELKA_ICON}
    COMMENT "Drawing the ${size}x${size} icon")
  list(APPEND pngs ${directory}/tivelka.png)
  install(FILES ${directory}/tivelka.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${pngs})
