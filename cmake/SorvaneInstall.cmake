# `cmake --install`: the program with what must lie beside it (the resource module, the reset
# tool, the licence) in its own folder under libexec, a link to it in bin, and the desktop entry
# and icons where the desktop looks for them.
include(GNUInstallDirs)
set(SORVANE_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/sorvane2)

install(TARGETS sorvane Sorv2RegistryFix RUNTIME DESTINATION ${SORVANE_INSTALL_PROGRAM_DIR})
install(FILES ${CMAKE_BINARY_DIR}/src/Resources.rcc ${CMAKE_BINARY_DIR}/src/license.txt
        DESTINATION ${SORVANE_INSTALL_PROGRAM_DIR})
foreach(size 48 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/sorvane2-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME sorvane2.png)
endforeach()

# The link in bin and the desktop entry name the program under the prefix given at install time
# (`cmake --install --prefix`), so a script makes them then.
install(CODE "
  set(SORVANE_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/resources/desktop/sorvane2.desktop.in\")
  set(SORVANE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(SORVANE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(SORVANE_PROGRAM_DIR \"${SORVANE_INSTALL_PROGRAM_DIR}\")
")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/SorvaneInstallEntry.cmake)
