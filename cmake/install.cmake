# What `cmake --install` puts where (GNUInstallDirs), the manual pages made from docs/man/*.md, and the
# Debian package made by CPack.
#
#   bin/                               the programs
#   share/man/man1/PROGRAM.1.gz        their manual pages
#   share/rocksim/examples/            the sample slope data files
#   share/doc/rocksim/                 README.md, LICENSE and docs/ (the user's guide and its pictures)
#   share/rocksim/examples/studies/    example studies of the sample slopes (which they name as ../)
#   share/rocksim/examples/python/     the Python example
#   share/bash-completion/completions/ the completion of each program's options, subcommands and files
#   share/doc/rocksim/changelog.gz     the package's changelog (packaging/changelog)
#   lib/python3/dist-packages/rocksim/ the Python package (src/python/CMakeLists.txt: the folder follows the prefix)

# The programs (src/apps); each has a manual page docs/man/PROGRAM.1.md.
set(ROCKSIM_PROGRAMS rocksim rocksim_auto rocksim_batch rocksim_study)
install(TARGETS ${ROCKSIM_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages: pandoc turns each markdown page into man(7), gzip -n packs it the way Debian ships them (no
# name or time stamp inside, so that the same page gives the same bytes). Without pandoc the build goes on
# without them and says so; `make package` and the package test need them.
find_program(PANDOC_PROGRAM pandoc)
# The pages' date: that of the latest entry of the changelog, so that a page's bytes follow its sources.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_trailers REGEX "^ -- ")
list(GET changelog_trailers 0 latest_trailer)
string(REGEX MATCH "[0-9]+ [A-Z][a-z]+ [0-9][0-9][0-9][0-9]" ROCKSIM_RELEASE_DATE "${latest_trailer}")
find_program(GZIP_PROGRAM gzip)
set(ROCKSIM_MAN_PAGES)
if(PANDOC_PROGRAM AND GZIP_PROGRAM)
  set(man_dir ${PROJECT_BINARY_DIR}/man)
  foreach(program ${ROCKSIM_PROGRAMS})
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${program}.1.md)
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${program} has no manual page: write docs/man/${program}.1.md")
    endif()
    set(page ${man_dir}/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${PANDOC_PROGRAM} --standalone --from markdown-smart --to man
              --metadata footer=rocksim\ ${PROJECT_VERSION} --metadata header=rocksim\ manual
              --metadata date=${ROCKSIM_RELEASE_DATE}
              --output ${page} ${source}
      COMMAND ${GZIP_PROGRAM} -n -9 -f ${page}
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/packaging/changelog
      COMMENT "Manual page ${program}(1)"
      VERBATIM)
    list(APPEND ROCKSIM_MAN_PAGES ${page}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${ROCKSIM_MAN_PAGES})
  install(FILES ${ROCKSIM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "pandoc not found: no manual pages (scripts/install-deps installs it)")
  add_custom_target(man_pages)
endif()

# Everything that `cmake --install` takes from the build, so that `make install` and `make package` need not
# build the tests. Installing does not build everything first (the tests, for one, are not installed; and
# the package test runs cpack while other tests run the programs, which must not be relinked under them).
add_custom_target(installables DEPENDS ${ROCKSIM_PROGRAMS} man_pages)
if(TARGET rocksim_python)
  add_dependencies(installables rocksim_python)
endif()
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

file(GLOB example_slopes ${PROJECT_SOURCE_DIR}/examples/*.DAT)
install(FILES ${example_slopes} DESTINATION ${CMAKE_INSTALL_DATADIR}/rocksim/examples)
file(GLOB example_studies ${PROJECT_SOURCE_DIR}/examples/studies/*.toml)
install(FILES ${example_studies} DESTINATION ${CMAKE_INSTALL_DATADIR}/rocksim/examples/studies)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian's place for the licence of a package.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# The Python example.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/python DESTINATION ${CMAKE_INSTALL_DATADIR}/rocksim/examples
        FILES_MATCHING PATTERN "*.py")
# Bash completion: one script for the four programs, under each program's name (bash-completion loads
# completions/NAME when NAME is first completed).
foreach(program ${ROCKSIM_PROGRAMS})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/rocksim
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
# The changelog, packed as Debian ships it.
if(GZIP_PROGRAM)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -n -9 -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "The changelog")
  add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
  add_dependencies(installables changelog)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "man" EXCLUDE)

# The Debian package: `make package`, or `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rocksim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "rocksim developers <rocksim@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rockfall simulator for highway cut slopes")
set(CPACK_PACKAGE_DESCRIPTION
    "Rocks (spheres, cylinders or disks) are rolled down a slope section drawn\n"
    "as straight cells with their roughness, friction and restitution, and\n"
    "followed through flights, impacts and rolling until they stop or leave\n"
    "the slope. The programs report velocities, bounce heights and energies at\n"
    "an analysis position, per cell and along the slope.\n"
    "\n"
    "rocksim runs it interactively, in a window or a terminal. rocksim_auto is\n"
    "a self-running demonstration. rocksim_batch runs it from scripts, with\n"
    "text or JSON output. rocksim_study runs studies of many slopes, rocks and\n"
    "runs on every core into an SQLite database, with percentiles and PDF\n"
    "reports. The Python module rocksim gives the same simulation and studies\n"
    "to scripts and notebooks, with numpy arrays and pandas tables.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (libpng, zlib, the C++ runtime, and whatever later programs link)
# are found by dpkg-shlibdeps. Packages used at run time without being linked (SDL2, which the front ends
# load when a window opens or a tone sounds) are named here; a
# subsystem that needs one more adds it with
#   set_property(GLOBAL APPEND PROPERTY ROCKSIM_RUNTIME_PACKAGES fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set_property(GLOBAL APPEND PROPERTY ROCKSIM_RUNTIME_PACKAGES console-setup-linux)
get_property(runtime_packages GLOBAL PROPERTY ROCKSIM_RUNTIME_PACKAGES)
list(REMOVE_DUPLICATES runtime_packages)
list(JOIN runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The Python module needs the interpreter it was built for and numpy, which the programs do not.
if(TARGET rocksim_python)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "${ROCKSIM_PYTHON_SUGGESTS}")
endif()
include(CPack)
