# Installing the program as a desktop program, and its Debian package.
# Included from the top-level CMakeLists.txt.
#
#   cmake --install build [--prefix DIR]   the program, its menu entry, its
#                                          icon, its manual page, its
#                                          AppStream metadata, its licence
#                                          and its changelog
#   cd build && cpack -G DEB               lorenz-flight_<version>_<arch>.deb
#
# Nothing here runs code built for the target, so cross builds package too.
include(GNUInstallDirs)

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(LORENZ_PACKAGE_NAME lorenz-flight)
set(LORENZ_MAINTAINER "Lorenz flight project <lorenz-flight@example.org>")
# The AppStream id, in reverse-DNS form under the maintainer's domain; the
# menu entry carries the same name, as AppStream wants.
set(LORENZ_APP_ID org.example.lorenz_flight)
# A toy to spend time with: Debian's games section, whose programs live in
# games/ (on a user's PATH, not on root's) and whose manual pages are in
# section 6.
set(LORENZ_GAMESDIR games)
# Debian's documentation folder is named after the package, not after the
# CMake project as CMAKE_INSTALL_DOCDIR is.
set(LORENZ_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${LORENZ_PACKAGE_NAME})

# The release date and the Debian changelog and copyright file, from
# CHANGELOG.md and LICENSE.
include(${packaging_dir}/release_notes.cmake)

# The manual page carries the version and the release date, and is
# installed compressed as Debian expects of manual pages, as is the
# changelog; -n keeps the time stamp out of the files.
configure_file(${packaging_dir}/lorenz-flight.6.in ${PROJECT_BINARY_DIR}/packaging/lorenz-flight.6 @ONLY)
configure_file(${packaging_dir}/lorenz-flight.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${LORENZ_APP_ID}.metainfo.xml @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed "")
foreach(file lorenz-flight.6 changelog)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/${file} > ${PROJECT_BINARY_DIR}/packaging/${file}.gz
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/${file}
    COMMENT "Compressing ${file}"
    VERBATIM)
  list(APPEND compressed ${PROJECT_BINARY_DIR}/packaging/${file}.gz)
endforeach()
add_custom_target(compressed_documents ALL DEPENDS ${compressed})

install(TARGETS lorenz-flight RUNTIME DESTINATION ${LORENZ_GAMESDIR})
install(FILES ${packaging_dir}/lorenz-flight.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${LORENZ_APP_ID}.desktop)
install(FILES ${packaging_dir}/lorenz-flight.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/packaging/lorenz-flight.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${LORENZ_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz ${PROJECT_BINARY_DIR}/packaging/copyright
        DESTINATION ${LORENZ_DOCDIR})

# The Debian package. Its dependencies come from the binary through
# dpkg-shlibdeps. For SDL 1.2 that gives "libsdl1.2debian (>= 1.2.15)",
# which the classic library satisfies and so does sdl12-compat, whose
# libsdl1.2-compat-shim provides libsdl1.2debian 1.2.15-1; a program that
# used a symbol only sdl12-compat has would lose the classic library.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LORENZ_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LORENZ_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fly through glowing particles carried by a Lorenz flow")
# The long description as dpkg shows it: lines of at most 72 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "One OpenGL window shows 50,000 particles carried along the flow of a\n"
  "Lorenz system, drawn as additive, glowing point sprites whose size falls\n"
  "off with distance, around a wire-frame Bezier teapot. You fly through\n"
  "the scene with the keyboard and the mouse; the camera has inertia and\n"
  "can drift with the flow like a particle. The caption shows the frame\n"
  "rates.\n"
  "\n"
  "It needs an OpenGL driver with the GL_ARB_point_parameters extension\n"
  "and point sprites.")
set(CPACK_STRIP_FILES ON)
# A cross build makes a package for the machine it builds for, not for the
# build machine: Debian's name for it, from the compiler's multiarch folder.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  find_program(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture)
  if(DPKG_ARCHITECTURE_PROGRAM)
    execute_process(
      COMMAND ${DPKG_ARCHITECTURE_PROGRAM} --host-type ${CMAKE_LIBRARY_ARCHITECTURE} --query DEB_HOST_ARCH
      OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
      OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
