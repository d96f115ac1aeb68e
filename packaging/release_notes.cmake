# The release notes and the licence, written once at the root of the tree,
# in the forms that the manual page, the Debian package and the AppStream
# metadata need. Included from packaging/install.cmake; reads
# LORENZ_MAINTAINER, LORENZ_PACKAGE_NAME and PROJECT_VERSION.
#
# Sets
#   LORENZ_RELEASE_DATE       the newest release's date, YYYY-MM-DD
#   LORENZ_APPSTREAM_RELEASES the <release> elements, newest first
# and writes into ${PROJECT_BINARY_DIR}/packaging
#   changelog   the Debian changelog (compressed by the build)
#   copyright   the machine-readable Debian copyright file
#
# Nothing here reads the clock or writes a path of the build machine, so
# every build of a commit writes the same bytes.

set(changelog_file ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(licence_file ${PROJECT_SOURCE_DIR}/LICENSE)
# An edit of either file configures again at the next build.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_file} ${licence_file})

# Day of the week, 0 = Sunday, of a date in the Gregorian calendar
# (Sakamoto's method).
function(lorenz_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(${out} ${weekday} PARENT_SCOPE)
endfunction()

# The date as Debian's changelog writes it (RFC 5322), `seconds` seconds
# after midnight UTC.
function(lorenz_debian_date iso seconds out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" matched "${iso}")
  set(year ${CMAKE_MATCH_1})
  set(month_digits ${CMAKE_MATCH_2})
  set(day_digits ${CMAKE_MATCH_3})
  # Leading zeros would make math() read the numbers as octal.
  string(REGEX REPLACE "^0" "" month "${month_digits}")
  string(REGEX REPLACE "^0" "" day "${day_digits}")
  if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31)
    message(FATAL_ERROR "CHANGELOG.md: ${iso} is not a date")
  endif()
  lorenz_weekday(${year} ${month} ${day} weekday)
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  math(EXPR hours "${seconds} / 3600")
  math(EXPR minutes "${seconds} / 60 % 60")
  math(EXPR seconds "${seconds} % 60")
  foreach(field hours minutes seconds)
    string(LENGTH "${${field}}" length)
    if(length LESS 2)
      set(${field} "0${${field}}")
    endif()
  endforeach()
  set(${out} "${weekday_name}, ${day_digits} ${month_name} ${year} ${hours}:${minutes}:${seconds} +0000" PARENT_SCOPE)
endfunction()

# Writes the file only when its bytes change, so that a new configuration
# rebuilds nothing that depends on it.
function(lorenz_write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

# --- CHANGELOG.md --------------------------------------------------------
# Read line by line; semicolons and brackets, which CMake's lists would
# take for their own, travel as placeholders.
file(READ ${changelog_file} changelog_text)
string(REPLACE ";" "@SEMICOLON@" changelog_text "${changelog_text}")
string(REPLACE "[" "@OPEN@" changelog_text "${changelog_text}")
string(REPLACE "]" "@CLOSE@" changelog_text "${changelog_text}")
string(REGEX REPLACE "\n$" "" changelog_text "${changelog_text}")
string(REPLACE "\n" ";" changelog_lines "${changelog_text}")

# Debian wants each entry of its changelog later than the one below it,
# and two releases may share a day: the oldest of a day is dated at
# midnight, each newer one of that day a second later than the one before.
# Dates that go back in time up the file are a mistake in it.
set(release_dates "")
set(line_number 0)
foreach(line IN LISTS changelog_lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^## .* - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    list(LENGTH release_dates newer_count)
    if(newer_count GREATER 0)
      list(GET release_dates -1 newer_date)
      if(CMAKE_MATCH_1 STRGREATER newer_date)
        message(FATAL_ERROR "CHANGELOG.md:${line_number}: this release is dated after the newer one above it")
      endif()
    endif()
    list(APPEND release_dates ${CMAKE_MATCH_1})
  endif()
endforeach()

set(debian_changelog "")
set(LORENZ_APPSTREAM_RELEASES "")
set(LORENZ_RELEASE_DATE "")
set(entry_version "")
set(entry_trailer "")
set(line_number 0)
foreach(line IN LISTS changelog_lines)
  math(EXPR line_number "${line_number} + 1")
  if(line MATCHES "^## ")
    if(NOT line MATCHES "^## ([0-9][0-9.]*) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
      message(FATAL_ERROR "CHANGELOG.md:${line_number}: a release heading must read '## VERSION - YYYY-MM-DD'")
    endif()
    set(version ${CMAKE_MATCH_1})
    set(date ${CMAKE_MATCH_2})
    if(LORENZ_RELEASE_DATE STREQUAL "")
      if(NOT version STREQUAL PROJECT_VERSION)
        # Short enough for CMake to print on one line.
        message(FATAL_ERROR "CHANGELOG.md's newest release is ${version}, not project()'s ${PROJECT_VERSION}")
      endif()
      set(LORENZ_RELEASE_DATE ${date})
    else()
      string(APPEND debian_changelog "${entry_trailer}\n")
    endif()
    # The releases below this one on the same day.
    list(POP_FRONT release_dates)
    set(same_day 0)
    foreach(older IN LISTS release_dates)
      if(older STREQUAL date)
        math(EXPR same_day "${same_day} + 1")
      endif()
    endforeach()
    lorenz_debian_date(${date} ${same_day} debian_date)
    string(APPEND debian_changelog "${LORENZ_PACKAGE_NAME} (${version}) unstable@SEMICOLON@ urgency=medium\n\n")
    set(entry_trailer "\n -- ${LORENZ_MAINTAINER}  ${debian_date}\n")
    string(APPEND LORENZ_APPSTREAM_RELEASES "    <release version=\"${version}\" date=\"${date}\"/>\n")
    set(entry_version ${version})
  elseif(entry_version STREQUAL "")
    # The preamble above the first release.
  elseif(line MATCHES "^- (.+)$")
    string(APPEND debian_changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  ([^ ].*)$")
    string(APPEND debian_changelog "    ${CMAKE_MATCH_1}\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md:${line_number}: in a release, a line starts an item with '- ' or continues one with two spaces")
  endif()
endforeach()
if(LORENZ_RELEASE_DATE STREQUAL "")
  message(FATAL_ERROR "CHANGELOG.md has no release heading '## ${PROJECT_VERSION} - YYYY-MM-DD'")
endif()
string(APPEND debian_changelog "${entry_trailer}")
string(REPLACE "@SEMICOLON@" ";" debian_changelog "${debian_changelog}")
string(REPLACE "@OPEN@" "[" debian_changelog "${debian_changelog}")
string(REPLACE "@CLOSE@" "]" debian_changelog "${debian_changelog}")
lorenz_write_if_changed(${PROJECT_BINARY_DIR}/packaging/changelog "${debian_changelog}")

# --- LICENSE -------------------------------------------------------------
# The MIT licence is "Expat" in Debian's copyright format; its text goes
# into the License field, a blank line written as " .".
file(READ ${licence_file} licence_text)
if(NOT licence_text MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE is not the MIT licence with one 'Copyright (c) ...' line")
endif()
set(licence_holders "${CMAKE_MATCH_1}")
set(licence_body "${CMAKE_MATCH_2}")
string(REPLACE "\n\n" "\n.\n" licence_body "${licence_body}")
string(REPLACE "\n" "\n " licence_body "${licence_body}")
lorenz_write_if_changed(${PROJECT_BINARY_DIR}/packaging/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${LORENZ_PACKAGE_NAME}
Upstream-Contact: ${LORENZ_MAINTAINER}

Files: *
Copyright: ${licence_holders}
License: Expat
 ${licence_body}
")
