# Installing the program as a desktop program, and its Debian package.
# Included from the top-level CMakeLists.txt.
#
#   cmake --install build [--prefix DIR]   the program, its menu entry, its
#                                          icon and its manual page
#   cd build && cpack -G DEB               lorenz-flight_<version>_<arch>.deb
#
# Nothing here runs code built for the target, so cross builds package too.
include(GNUInstallDirs)

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})

# The manual page carries the version, and is installed compressed as
# Debian expects of manual pages; -n keeps the time stamp out of the file.
configure_file(${packaging_dir}/lorenz-flight.6.in ${PROJECT_BINARY_DIR}/packaging/lorenz-flight.6 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/lorenz-flight.6.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/lorenz-flight.6 > ${PROJECT_BINARY_DIR}/packaging/lorenz-flight.6.gz
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/lorenz-flight.6
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(manual_page ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/lorenz-flight.6.gz)

install(TARGETS lorenz-flight RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging_dir}/lorenz-flight.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/lorenz-flight.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/packaging/lorenz-flight.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The Debian package. Its dependencies come from the binary through
# dpkg-shlibdeps. For SDL 1.2 that gives "libsdl1.2debian (>= 1.2.15)",
# which the classic library satisfies and so does sdl12-compat, whose
# libsdl1.2-compat-shim provides libsdl1.2debian 1.2.15-1; a program that
# used a symbol only sdl12-compat has would lose the classic library.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorenz-flight)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Lorenz flight project <lorenz-flight@example.org>")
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
