# The Windows program's own resources and the setup program's settings,
# included by the top CMakeLists.txt after packaging/install.cmake (which
# reads LICENSE into licence_holders).
#
#   packaging/windows/lorenz-flight.ico   the icon, drawn from
#                                         packaging/lorenz-flight.svg at each
#                                         size Windows asks for
#   packaging/windows/lorenz-flight.rc    icon, version information and
#                                         application manifest, linked into
#                                         lorenz-flight.exe
#   packaging/windows/product.nsh         name, version, publisher and
#                                         copyright for the setup program
#                                         (scripts/windows-setup.sh)
#
# Every file is the same bytes on every build of a commit: rsvg-convert and
# icotool write no time, and windres writes a resource directory without a
# time stamp.
enable_language(RC)

set(LORENZ_WINDOWS_NAME "Lorenz flight")
set(LORENZ_PUBLISHER "The Lorenz flight project authors")
set(LORENZ_COPYRIGHT "Copyright (c) ${licence_holders}")
set(windows_dir ${PROJECT_BINARY_DIR}/packaging/windows)
set(windows_source_dir ${PROJECT_SOURCE_DIR}/packaging/windows)
file(MAKE_DIRECTORY ${windows_dir})

# The icon: 16 to 64 pixels as bitmaps, for the title bar, the taskbar,
# Explorer's lists and their 125 % and 150 % forms; 256 pixels as PNG, for
# Explorer's large tiles. Windows scales down from the nearest larger size.
find_program(RSVG_CONVERT_PROGRAM rsvg-convert REQUIRED)
find_program(ICOTOOL_PROGRAM icotool REQUIRED)
set(icon_svg ${PROJECT_SOURCE_DIR}/packaging/lorenz-flight.svg)
set(LORENZ_WINDOWS_ICON ${windows_dir}/lorenz-flight.ico)
set(icon_commands "")
set(icon_bitmaps "")
set(icon_pictures "")
foreach(size 16 20 24 32 40 48 64 256)
  list(APPEND icon_pictures ${windows_dir}/icon-${size}.png)
  list(APPEND icon_commands COMMAND ${RSVG_CONVERT_PROGRAM} -w ${size} -h ${size} -o ${windows_dir}/icon-${size}.png ${icon_svg})
  if(size LESS 256)
    list(APPEND icon_bitmaps ${windows_dir}/icon-${size}.png)
  endif()
endforeach()
add_custom_command(
  OUTPUT ${LORENZ_WINDOWS_ICON}
  ${icon_commands}
  COMMAND ${ICOTOOL_PROGRAM} -c -o ${LORENZ_WINDOWS_ICON} ${icon_bitmaps} --raw=${windows_dir}/icon-256.png
  DEPENDS ${icon_svg}
  BYPRODUCTS ${icon_pictures}
  COMMENT "Drawing the Windows icon"
  VERBATIM)

# The manifest and the resource script. Windows reads version numbers of
# four parts.
set(LORENZ_WINDOWS_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(LORENZ_WINDOWS_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(LORENZ_WINDOWS_MANIFEST ${windows_dir}/lorenz-flight.manifest)
configure_file(${windows_source_dir}/lorenz-flight.manifest.in ${LORENZ_WINDOWS_MANIFEST} @ONLY)
configure_file(${windows_source_dir}/lorenz-flight.rc.in ${windows_dir}/lorenz-flight.rc @ONLY)
target_sources(lorenz-flight PRIVATE ${windows_dir}/lorenz-flight.rc)
# windres reads the icon and the manifest but reports neither as a
# dependency.
set_source_files_properties(${windows_dir}/lorenz-flight.rc PROPERTIES
  OBJECT_DEPENDS "${LORENZ_WINDOWS_ICON};${LORENZ_WINDOWS_MANIFEST}")

# What the setup program says about itself and the program.
configure_file(${windows_source_dir}/product.nsh.in ${windows_dir}/product.nsh @ONLY)
