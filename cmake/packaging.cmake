# Packages for people to download, made by cpack (scripts/package.sh): on Windows a zip of
# the two programs and a read-me, on Linux a .deb.
set(CPACK_PACKAGE_NAME Lumwick)
set(CPACK_PACKAGE_VENDOR "Lumwick")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Lumwick developers <lumwick@users.noreply.github.com>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "Lumwick-${PROJECT_VERSION}-win64")
  # One folder to unzip anywhere the user can write: the settings file lives beside the program.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME lumwick)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Hides BM98 charts by renaming them\n Lumwick renames the charts of the rhythm game BM98 between .bms and .$$$,\n so the game lists only the levels the player wants: the window (lumwick) and\n the command-line tool (lumwick-cli).")
  # The libraries the programs link (ICU, Qt, the C++ runtime), found by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
