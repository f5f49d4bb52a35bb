# Debian packages, made from one build by `cpack -G DEB` (scripts/package.sh builds, packs
# and checks them):
#   vantrel-cli  the `cli` component: the command line, its manual page and bash completion
#   vantrel      the `dialog` component: the dialog, its desktop entry, icons, manual page and
#                AppStream metainfo
# Each program holds its own copy of the conversion core, so the packages share no file and
# neither needs the other; the dialog only suggests the command line.
# Included from the root CMakeLists.txt once the programs' install rules are known.
include(GNUInstallDirs)

set(VANTREL_PACKAGE_MAINTAINER "Vantrel developers <vantrel@vantrel.example>"
    CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR "Vantrel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VANTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(vantrel_packaged_components cli)
if(TARGET vantrel)
  list(APPEND vantrel_packaged_components dialog)
endif()
set(CPACK_COMPONENTS_ALL ${vantrel_packaged_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE vantrel)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: worked out by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# PROJ is not linked: the programs dlopen it by its SONAME the first time a .prj calls for a
# transformation (app/projlib.cpp), so dpkg-shlibdeps cannot see it. Without it everything
# but reprojection works ("Coordinates are not transformed."), hence a Recommends, of the
# package that holds the library the build found.
set(vantrel_proj_package "")
find_program(DPKG_QUERY_PROGRAM dpkg-query)
if(DPKG_QUERY_PROGRAM AND VANTREL_PROJ_FILE)
  execute_process(COMMAND ${DPKG_QUERY_PROGRAM} -S "${VANTREL_PROJ_FILE}"
                  OUTPUT_VARIABLE owner RESULT_VARIABLE result ERROR_QUIET)
  if(result EQUAL 0 AND owner MATCHES "^([a-z0-9][a-z0-9.+-]*)(:[a-z0-9-]+)?: ")
    set(vantrel_proj_package "${CMAKE_MATCH_1}")
  endif()
endif()
if(NOT vantrel_proj_package AND VANTREL_PROJ_SONAME MATCHES "^lib(.+)\\.so\\.([0-9]+)$")
  # Debian's name for a library package: libNAME plus the SONAME version, after a hyphen
  # when the name ends in a digit.
  set(vantrel_proj_package "lib${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  if(CMAKE_MATCH_1 MATCHES "[0-9]$")
    set(vantrel_proj_package "lib${CMAKE_MATCH_1}-${CMAKE_MATCH_2}")
  endif()
endif()
# The command line's completion is read by bash-completion.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS bash-completion)
if(vantrel_proj_package)
  set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "${vantrel_proj_package}, bash-completion")
  set(CPACK_DEBIAN_DIALOG_PACKAGE_RECOMMENDS ${vantrel_proj_package})
else()
  message(WARNING "No Debian package found for ${VANTREL_PROJ_SONAME}: the packages do not "
                  "recommend PROJ")
endif()

set(vantrel_description_common [=[
It turns a polygon ESRI shapefile (.shp with its .shx and .dbf) into a KML 2.2
document in which every polygon is an extruded placemark, standing at one fixed
height or at an attribute field's value times a scale: building footprints and
zoning maps for 3D globe viewers.

Holes and islands are kept. When a .prj names another coordinate system than
WGS 84 longitude/latitude, the coordinates are transformed with PROJ. An older
document is replaced only once the new one has been written completely, and
damaged shapefiles give a message, never a crash.]=])

set(CPACK_DEBIAN_CLI_PACKAGE_NAME vantrel-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
"convert polygon shapefiles into KML extruded placemarks (command line)
vantrel-cli converts on the command line, for scripts and batch work.
${vantrel_description_common}

This package holds the command line: convert, fields (what a height can come
from) and info (what convert will do). The dialog is in the package vantrel.")

set(CPACK_DEBIAN_DIALOG_PACKAGE_NAME vantrel)
set(CPACK_DEBIAN_DIALOG_PACKAGE_SUGGESTS vantrel-cli)
set(CPACK_DEBIAN_DIALOG_DESCRIPTION
"convert polygon shapefiles into KML extruded placemarks (dialog)
Vantrel converts in one small desktop dialog: pick a shapefile, a fixed
height or a height field and its factor, and the KML file to write.
${vantrel_description_common}

This package holds the dialog. The same conversion on the command line is in
the package vantrel-cli.")

# The changelog, made from NEWS.md in Debian's format. The version has no Debian revision
# (the packages are made by the project itself), so Debian counts them native and wants
# the changelog as changelog.gz.
set(news "${PROJECT_SOURCE_DIR}/NEWS.md")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${news}")
file(READ "${news}" news_text)
# Semicolons and brackets would split or join the list of lines: held out until the end
# as control characters, one column wide like what they stand for.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE ";" "${semicolon}" news_text "${news_text}")
string(REPLACE "[" "${open}" news_text "${news_text}")
string(REPLACE "]" "${close}" news_text "${news_text}")
string(REPLACE "`" "" news_text "${news_text}")
string(REPLACE "\n" ";" news_lines "${news_text}")
set(changelog "")
set(entry_open FALSE)
set(item "")

# Appends the item gathered so far to the changelog, as "  * " and lines of at most 80
# columns, as Debian's changelog wants them.
macro(vantrel_flush_item)
  if(NOT item STREQUAL "")
    string(STRIP "${item}" item)
    string(REGEX REPLACE "  +" " " item "${item}")
    string(REPLACE " " ";" words "${item}")
    set(wrapped "  *")
    set(width 3)
    foreach(word IN LISTS words)
      string(LENGTH "${word}" length)
      math(EXPR next "${width} + 1 + ${length}")
      if(next GREATER 80 AND width GREATER 4)
        string(APPEND wrapped "\n    ${word}")
        math(EXPR width "4 + ${length}")
      else()
        string(APPEND wrapped " ${word}")
        set(width ${next})
      endif()
    endforeach()
    string(APPEND changelog "${wrapped}\n")
    set(item "")
  endif()
endmacro()

find_program(DATE_PROGRAM date)
foreach(line IN LISTS news_lines)
  if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    set(version "${CMAKE_MATCH_1}")
    set(day "${CMAKE_MATCH_2}")
    vantrel_flush_item()
    if(entry_open)
      string(APPEND changelog "\n${trailer}\n\n")
    endif()
    execute_process(COMMAND ${DATE_PROGRAM} -u -R -d "${day} 12:00:00"
                    OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "NEWS.md: ${day} is not a date")
    endif()
    set(trailer " -- ${VANTREL_PACKAGE_MAINTAINER}  ${when}")
    string(APPEND changelog "vantrel (${version}) stable; urgency=medium\n\n")
    set(entry_open TRUE)
  elseif(entry_open AND line MATCHES "^- (.*)$")
    set(text "${CMAKE_MATCH_1}")
    vantrel_flush_item()
    set(item "${text}")
  elseif(entry_open AND NOT item STREQUAL "" AND line MATCHES "^ +(.*)$")
    string(APPEND item " ${CMAKE_MATCH_1}")
  elseif(entry_open AND NOT line STREQUAL "")
    vantrel_flush_item()
    set(item "${line}")
  endif()
endforeach()
vantrel_flush_item()
# That the first entry is this build's version is checked by cmake/Version.cmake.
string(APPEND changelog "\n${trailer}\n")
string(REPLACE "${semicolon}" ";" changelog "${changelog}")
string(REPLACE "${open}" "[" changelog "${changelog}")
string(REPLACE "${close}" "]" changelog "${changelog}")
set(changelog_dir "${PROJECT_BINARY_DIR}/packaging")
file(WRITE "${changelog_dir}/changelog" "${changelog}")
find_program(GZIP_PROGRAM gzip)
execute_process(COMMAND ${GZIP_PROGRAM} -9 -n -c "${changelog_dir}/changelog"
                OUTPUT_FILE "${changelog_dir}/changelog.gz" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${changelog_dir}/changelog")
endif()

# Every package's copyright and changelog, in the package only (`cmake --install` leaves
# them out; CPack installs each component by name, EXCLUDE_FROM_ALL ones included).
foreach(component IN LISTS vantrel_packaged_components)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright ${changelog_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
