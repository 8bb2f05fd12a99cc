# Writes the source file of rs::versionText() (run with cmake -P at every build):
#   cmake -DSOURCE_DIR=... -DPROJECT_VERSION=... -DOUTPUT=... -P make_version.cmake
# The text is PROJECT_VERSION, followed by what `git describe` says when the sources are a git checkout of
# their own (a worktree or a clone, tagged or not). Without git, or in an unpacked tarball (also one that sits
# inside some other repository), it is PROJECT_VERSION alone. The file is rewritten only when the text
# changes, so that an unchanged version rebuilds nothing.
cmake_minimum_required(VERSION 3.20)
set(text "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE top_status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(top_status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --tags --always --dirty
                      OUTPUT_VARIABLE described RESULT_VARIABLE described_status
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      # A tag name may hold characters a C++ string literal would need escaped: keep only the plain ones.
      string(REGEX REPLACE "[^A-Za-z0-9._+/-]" "_" described "${described}")
      if(described_status EQUAL 0 AND NOT described STREQUAL "")
        set(text "${PROJECT_VERSION} (git ${described})")
      endif()
    endif()
  endif()
endif()

string(CONFIGURE [=[
// Made by cmake/make_version.cmake at build time; do not edit.
#include "platform/version.h"

std::string_view rs::versionText() { return "@text@"; }
]=] content @ONLY)
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
