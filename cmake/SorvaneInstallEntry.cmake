# Runs at install time (see SorvaneInstall.cmake): the link bin/sorvane to the program and the
# desktop entry for the application menu.
set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(_program "${CMAKE_INSTALL_PREFIX}/${SORVANE_PROGRAM_DIR}/sorvane")

file(RELATIVE_PATH _target "/${SORVANE_BINDIR}" "/${SORVANE_PROGRAM_DIR}/sorvane")
file(MAKE_DIRECTORY "${_root}/${SORVANE_BINDIR}")
file(REMOVE "${_root}/${SORVANE_BINDIR}/sorvane")
file(CREATE_LINK "${_target}" "${_root}/${SORVANE_BINDIR}/sorvane" SYMBOLIC)
message(STATUS "Installing: ${_root}/${SORVANE_BINDIR}/sorvane -> ${_target}")

# Exec holds the program's path in double quotes: inside them the characters '"', '`', '$' and
# '\' are escaped with a backslash, then the entry format's string escape doubles every '\'.
set(_exec "${_program}")
string(REPLACE "\\" "\\\\" _exec "${_exec}")
string(REPLACE "\"" "\\\"" _exec "${_exec}")
string(REPLACE "`" "\\`" _exec "${_exec}")
string(REPLACE "$" "\\$" _exec "${_exec}")
string(REPLACE "\\" "\\\\" _exec "${_exec}")
set(SORVANE_EXEC "\"${_exec}\"")
# TryExec is a plain string value: only its string escape applies.
string(REPLACE "\\" "\\\\" SORVANE_TRY_EXEC "${_program}")
set(_entry "${_root}/${SORVANE_DATADIR}/applications/sorvane2.desktop")
configure_file("${SORVANE_DESKTOP_TEMPLATE}" "${_entry}" @ONLY)
message(STATUS "Installing: ${_entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_root}/${SORVANE_BINDIR}/sorvane" "${_entry}")
