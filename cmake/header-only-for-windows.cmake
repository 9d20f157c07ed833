# The header-only libraries the programs use (Debian's CLI11 and nlohmann-json), for the
# Windows build: their CMake packages point at /usr/include, which a cross-compiler must not
# search (the host's C library lives there). Their headers alone are copied into the build
# tree, and a package of each is written that finds them there.
set(lumwick_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(COPY /usr/include/CLI /usr/include/nlohmann DESTINATION ${lumwick_host_headers}/include)

function(lumwick_header_package name target version)
  set(dir ${lumwick_host_headers}/${name})
  file(WRITE ${dir}/${name}Config.cmake
       "if(NOT TARGET ${target})\n"
       "  add_library(${target} INTERFACE IMPORTED)\n"
       "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES\n"
       "                        \"${lumwick_host_headers}/include\")\n"
       "endif()\n")
  file(WRITE ${dir}/${name}ConfigVersion.cmake
       "set(PACKAGE_VERSION ${version})\n"
       "if(PACKAGE_FIND_VERSION_MAJOR AND NOT PACKAGE_FIND_VERSION_MAJOR EQUAL ${version})\n"
       "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
       "else()\n"
       "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
       "endif()\n")
  set(${name}_DIR ${dir} CACHE PATH "" FORCE)
endfunction()

# The major versions Debian 12 ships.
lumwick_header_package(CLI11 CLI11::CLI11 2)
lumwick_header_package(nlohmann_json nlohmann_json::nlohmann_json 3)
