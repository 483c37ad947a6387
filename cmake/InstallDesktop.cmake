# Install-time part of `cmake --install` (included from src/CMakeLists.txt's install(CODE)): writes the
# desktop entry for the prefix being installed into, so it starts the installed program whatever the
# session's PATH holds, and, when installing into a live prefix rather than a package's staging folder,
# updates that prefix's MIME cache so the desktop knows Pello handles "tarvopello:" addresses.
# Needs PELLO_BUNDLE_ID and PELLO_DESKTOP_TEMPLATE.

set(_program "${CMAKE_INSTALL_PREFIX}/bin/pello")
# The Exec key's quoting: a path with anything but plain characters goes in double quotes, with ", `, $
# and \ escaped; a % is doubled as field codes demand.
if(_program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(PELLO_EXEC "${_program}")
else()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _escaped "${_program}")
  string(REPLACE "%" "%%" _escaped "${_escaped}")
  # The desktop file's own escape of a backslash comes on top of the Exec rule's.
  string(REPLACE "\\" "\\\\" _escaped "${_escaped}")
  set(PELLO_EXEC "\"${_escaped}\"")
endif()

set(_applications "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
set(_entry "${_applications}/${PELLO_BUNDLE_ID}.desktop")
message(STATUS "Installing: ${_entry}")
configure_file("${PELLO_DESKTOP_TEMPLATE}" "${_entry}" @ONLY)

if("$ENV{DESTDIR}" STREQUAL "")
  find_program(_update_desktop_database update-desktop-database)
  if(_update_desktop_database)
    execute_process(COMMAND "${_update_desktop_database}" -q "${_applications}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(WARNING "update-desktop-database ${_applications} failed; the sign-in's return address may not reach Pello")
    endif()
  else()
    message(STATUS "update-desktop-database not found; the desktop learns of the scheme handler at its next scan")
  endif()
endif()
