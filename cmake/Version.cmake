# The version is written once, in project() of the root CMakeLists.txt; everything that shows
# it takes it from there:
#   vantrel_version.h  (build tree) for the programs: vantrel-cli --version, the dialog's
#                      application version
#   VANTREL_RELEASE_DATE, VANTREL_RELEASE_MONTH  the day NEWS.md gives the version, for the
#                      AppStream metainfo's release and the hand-written manual page
# The packages take PROJECT_VERSION directly (cmake/Packaging.cmake).

# The dialog carries a four-part version: the three of project() and a build number.
set(VANTREL_BUILD_NUMBER 1 CACHE STRING "The fourth part of the dialog's version")

# NEWS.md's first entry names this version and the day it was released:
# "## VERSION (YYYY-MM-DD)". Packaging.cmake makes the Debian changelog from all entries.
file(STRINGS "${PROJECT_SOURCE_DIR}/NEWS.md" vantrel_news_heading REGEX "^## " LIMIT_COUNT 1)
if(NOT vantrel_news_heading MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
  message(FATAL_ERROR "NEWS.md: the first entry's heading is not '## VERSION (YYYY-MM-DD)'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS.md begins with version '${CMAKE_MATCH_1}', not with this "
                      "build's ${PROJECT_VERSION}: say there what the version brings")
endif()
set(VANTREL_RELEASE_DATE "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
set(vantrel_months January February March April May June July August September October
    November December)
math(EXPR vantrel_month_index "${CMAKE_MATCH_3} - 1")
list(GET vantrel_months ${vantrel_month_index} vantrel_month)
set(VANTREL_RELEASE_MONTH "${vantrel_month} ${CMAKE_MATCH_2}")

set(VANTREL_VERSION_DIR ${PROJECT_BINARY_DIR}/version)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vantrel_version.h.in ${VANTREL_VERSION_DIR}/vantrel_version.h @ONLY)
add_library(vantrel_version INTERFACE)
target_include_directories(vantrel_version INTERFACE ${VANTREL_VERSION_DIR})
