# Packages for people to download, made by cpack (scripts/package.sh): on Windows a zip of
# the two programs, the guides and the licences, on Linux a .deb as Debian expects it.
set(lumwick_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(lumwick_generated ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${lumwick_generated})

# The files below are made when CMake configures, so that cpack finds them whichever targets
# were built; an edit of their sources configures again.
function(lumwick_made_from source)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# A copy for Windows' Notepad (every version of it): CR LF line ends, and with BOM the byte
# order mark that tells it the text is UTF-8 and not the system's code page.
function(lumwick_windows_text source target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "BOM" "" "")
  lumwick_made_from(${source})
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(bom "")
  if(arg_BOM)
    string(ASCII 239 187 191 bom)
  endif()
  file(WRITE ${lumwick_generated}/${target} "${bom}${text}")
endfunction()

# gzip -9n, as Debian compresses documentation: no name or time inside, so the same sources
# give the same package.
function(lumwick_gzip source target)
  lumwick_made_from(${source})
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${lumwick_generated}/${target}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${source}: ${failed}")
  endif()
endfunction()

set(CPACK_PACKAGE_NAME Lumwick)
set(CPACK_PACKAGE_VENDOR "Lumwick developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Lumwick developers <lumwick@users.noreply.github.com>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Lumwick-${PROJECT_VERSION}-win64")
  # One folder to unzip anywhere the user can write: the settings file lives beside the program.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  lumwick_windows_text(${lumwick_packaging}/windows/README-Windows.txt README-Windows.txt BOM)
  lumwick_windows_text(${lumwick_packaging}/windows/はじめにお読みください.txt
                       はじめにお読みください.txt BOM)
  lumwick_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  lumwick_windows_text(${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt THIRD-PARTY-NOTICES.txt)
  install(FILES ${lumwick_generated}/README-Windows.txt
                ${lumwick_generated}/はじめにお読みください.txt
                ${lumwick_generated}/LICENSE.txt
                ${lumwick_generated}/THIRD-PARTY-NOTICES.txt
          DESTINATION .)
else()
  set(doc share/doc/lumwick)
  lumwick_gzip(${lumwick_packaging}/deb/changelog changelog.gz)
  lumwick_gzip(${PROJECT_SOURCE_DIR}/README.md README.md.gz)
  lumwick_gzip(${lumwick_packaging}/man/lumwick.1 lumwick.1.gz)
  lumwick_gzip(${lumwick_packaging}/man/lumwick-cli.1 lumwick-cli.1.gz)
  # The licence is also in the copyright file, as Debian wants it; LICENSE beside it is the
  # same file the zip and the sources carry.
  install(FILES ${lumwick_packaging}/deb/copyright ${lumwick_generated}/changelog.gz
                ${lumwick_generated}/README.md.gz ${PROJECT_SOURCE_DIR}/LICENSE
                ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
          DESTINATION ${doc})
  install(FILES ${lumwick_generated}/lumwick-cli.1.gz DESTINATION share/man/man1)
  if(LUMWICK_GUI)
    install(FILES ${lumwick_generated}/lumwick.1.gz DESTINATION share/man/man1)
  endif()
  install(FILES ${lumwick_packaging}/lumwick-cli.bash-completion
          DESTINATION share/bash-completion/completions RENAME lumwick-cli)

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME lumwick)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The synopsis, then the body: cpack indents its lines and turns the empty one into " .".
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hide cleared easy and uncleared hard BM98 charts")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Lumwick tidies the song list of the rhythm game BM98. It reads the game's
clear.dat and hides the charts a player has cleared at or below an easy
level and those not yet cleared at or above a hard level, by renaming them
from .bms to .$$$, so that the game lists only what is worth playing now.
Every run brings hidden charts back first and decides each chart afresh;
charts are never deleted or rewritten.

The package holds the window (lumwick), which can also put a table of the
charts per level on the clipboard, and the command-line tool (lumwick-cli),
which can list what becomes of each chart as text or JSON.")
  # The libraries the programs link (ICU, Qt, the C++ runtime), found by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The window's captions are Japanese: without a Japanese face they are boxes. The bash
  # completion file does nothing without bash-completion; without Qt's translations the
  # file dialogs and the boxes' standard buttons speak English.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-japanese-gothic")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, qt6-translations-l10n")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
