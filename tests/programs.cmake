# Tests that run the built programs from outside (scripts under tests/programs/).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The checks of the outside contracts: the shared copy when this checkout sits beside it, else our own copy.
if(EXISTS ${PROJECT_SOURCE_DIR}/../shared/contract/check_headless.py)
  set(CONTRACT_DIR ${PROJECT_SOURCE_DIR}/../shared/contract)
else()
  set(CONTRACT_DIR ${PROJECT_SOURCE_DIR}/tests/contract)
endif()
add_test(NAME contract_headless COMMAND Python3::Interpreter ${CONTRACT_DIR}/check_headless.py $<TARGET_FILE:rocksim>)
add_test(NAME contract_batch COMMAND Python3::Interpreter ${CONTRACT_DIR}/check_batch.py $<TARGET_FILE:rocksim_batch>)
# The interactive program walked through its screens by headless scripts.
foreach(suite startup run_setup errors)
  add_test(NAME shell_${suite} COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/shell_${suite}_test.py
           $<TARGET_FILE:rocksim>)
endforeach()
# New slope data files typed through the menu, compared byte for byte, and one of them run.
add_test(NAME create_slope_file COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/create_file_check.py
         $<TARGET_FILE:rocksim> ${CMAKE_CURRENT_SOURCE_DIR}/programs/create_file)
# rocksim_batch from outside: hand-worked figures, set-up error order, run errors, usage errors, text form.
add_test(NAME batch_runner COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/batch_test.py
         $<TARGET_FILE:rocksim_batch>)
# rocksim_batch --json against the published schema (docs/batch.schema.json), with Debian's jsonschema.
add_test(NAME batch_schema COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/batch_schema_test.py
         $<TARGET_FILE:rocksim_batch> ${PROJECT_SOURCE_DIR}/docs/batch.schema.json ${PROJECT_SOURCE_DIR}/examples)
# Damaged slope data files and bad names: each ends on the error recovery screen with its code (and, as
# DEMO.DAT, ends the demonstration with the error's message).
add_test(NAME damaged_slope_files COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/damaged_files_test.py
         $<TARGET_FILE:rocksim> $<TARGET_FILE:rocksim_auto>)
# The result pages, the results menu, the report in PRINTER.PRN and the printer-not-ready screen.
add_test(NAME results_and_printer COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/results_test.py
         $<TARGET_FILE:rocksim>)
# The front ends people use: rocksim in a real terminal (tmux) and in a window (Xvfb).
find_program(TMUX_PROGRAM tmux)
if(TMUX_PROGRAM)
  add_test(NAME frontend_terminal_tmux COMMAND Python3::Interpreter
           ${CMAKE_CURRENT_SOURCE_DIR}/programs/terminal_tmux_test.py $<TARGET_FILE:rocksim>)
  set_tests_properties(frontend_terminal_tmux PROPERTIES TIMEOUT 300)
endif()
find_program(XVFB_PROGRAM Xvfb)
find_program(XWININFO_PROGRAM xwininfo)
if(XVFB_PROGRAM AND XWININFO_PROGRAM)
  add_test(NAME frontend_window_xvfb COMMAND Python3::Interpreter
           ${CMAKE_CURRENT_SOURCE_DIR}/programs/window_xvfb_test.py $<TARGET_FILE:rocksim>
           $<TARGET_FILE:snapshot_picture>)
  set_tests_properties(frontend_window_xvfb PROPERTIES TIMEOUT 120)
endif()
# The demonstration walked through its set-up screens, cycles, pauses, quit keys and errors.
add_test(NAME demo_program COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/demo_test.py
         $<TARGET_FILE:rocksim_auto>)
# Three hundred cycles with the memory it holds compared between the start and the end (about 15 s).
add_test(NAME demo_soak COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/demo_soak.py
         $<TARGET_FILE:rocksim_auto> 300)
set_tests_properties(demo_soak PROPERTIES TIMEOUT 300)
# The headless runner's contract on the demonstration's first screens.
set(DEMO_CONTRACT ${CMAKE_CURRENT_SOURCE_DIR}/programs/demo_headless_contract.py)
add_test(NAME contract_headless_auto COMMAND Python3::Interpreter ${DEMO_CONTRACT} $<TARGET_FILE:rocksim_auto>)
# 32767 rocks down a 600 ft slope, headless with and without animation and through rocksim_batch.
add_test(NAME long_runs COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/long_runs_test.py
         $<TARGET_FILE:rocksim> $<TARGET_FILE:rocksim_batch>)
set_tests_properties(long_runs PROPERTIES TIMEOUT 3000)
# The version text of the build, made from git when built from a checkout, and each program's --version.
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  add_test(NAME version_text COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/version_test.py
           ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} $<TARGET_FILE:rocksim> $<TARGET_FILE:rocksim_auto>
           $<TARGET_FILE:rocksim_batch> $<TARGET_FILE:rocksim_study>)
endif()
# The Debian package built from this build, unpacked into a scratch root, and its programs run from there.
find_program(DPKG_DEB_PROGRAM dpkg-deb)
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
find_program(GROFF_PROGRAM groff)
find_program(LEXGROG_PROGRAM lexgrog)
if(ROCKSIM_PROGRAMS AND ROCKSIM_MAN_PAGES AND DPKG_DEB_PROGRAM AND DPKG_SHLIBDEPS_PROGRAM AND GROFF_PROGRAM
   AND LEXGROG_PROGRAM)
  add_test(NAME debian_package COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/package_test.py
           ${PROJECT_BINARY_DIR} ${CMAKE_CPACK_COMMAND} ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR} ${ROCKSIM_PROGRAMS})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
endif()
# rocksim_study from outside: its figures against rocksim_batch's, exit statuses, --resume, Ctrl+C, shards.
add_test(NAME study_program COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/study_test.py
         $<TARGET_FILE:rocksim_study> $<TARGET_FILE:rocksim_batch> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(study_program PROPERTIES TIMEOUT 1200)
# A study as a Slurm job array on a one-node cluster the test starts and stops itself.
add_test(NAME study_slurm COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/study_slurm_test.py
         $<TARGET_FILE:rocksim_study> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(study_slurm PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)
# rocksim_study report and print from outside: a real small study in US and SI units against its database,
# figure files, the locale's paper, two appended printed reports, inputs that are not what they should be.
add_test(NAME study_report COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/report_test.py
         $<TARGET_FILE:rocksim_study> ${PROJECT_SOURCE_DIR})
set_tests_properties(study_report PROPERTIES TIMEOUT 600)
# The command lines of the four programs: help, unknown options, messages, a closed pipe.
add_test(NAME command_lines COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/command_line_test.py
         $<TARGET_FILE_DIR:rocksim_batch>)
# The bash completion of the four programs, loaded by bash-completion as an installed one is.
add_test(NAME bash_completion COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/completion_test.py
         ${PROJECT_SOURCE_DIR}/packaging/bash-completion/rocksim $<TARGET_FILE_DIR:rocksim_batch>)
# The docs' examples as a user copies them, and their tables naming every program and layer.
add_test(NAME docs_examples COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/docs_examples_test.py
         ${PROJECT_SOURCE_DIR} $<TARGET_FILE:rocksim_study>)
set_tests_properties(docs_examples PROPERTIES TIMEOUT 900)
# Another project that embeds the tree with add_subdirectory and links the engine and the study layer.
add_test(NAME embedded_build COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/embedded_build_test.py
         ${PROJECT_SOURCE_DIR} $<TARGET_FILE:rocksim_study>)
set_tests_properties(embedded_build PROPERTIES TIMEOUT 1800)
if(TARGET rocksim_python)
  # The package as pip and python3 -m build make it from a copy of the tree, and the module for every other
  # CPython >= 3.9 of the machine.
  add_test(NAME python_package COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/programs/python_package_test.py
           ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(python_package PROPERTIES TIMEOUT 1800)
  # The Python module's tests (pytest, with Debian's python3), one ctest per file so that they run side by side.
  file(GLOB python_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/python/test_*.py)
  foreach(test_file ${python_tests})
    get_filename_component(name ${test_file} NAME_WE)
    string(REGEX REPLACE "^test_" "python_" name ${name})
    add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider ${test_file})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT
      "PYTHONPATH=${ROCKSIM_PYTHON_DIR};PYTHONDONTWRITEBYTECODE=1;ROCKSIM_BATCH=$<TARGET_FILE:rocksim_batch>;ROCKSIM_STUDY=$<TARGET_FILE:rocksim_study>;ROCKSIM_EXAMPLES=${PROJECT_SOURCE_DIR}/examples;ROCKSIM_BUILD=${PROJECT_BINARY_DIR};MPLBACKEND=Agg")
  endforeach()
endif()
# The study viewer's server from outside: usage errors, its API and 404s, malformed requests, twenty clients,
# read-only databases, the warning for a non-loopback address.
add_test(NAME view_server COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/view_server_test.py
         $<TARGET_FILE:rocksim_study> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(view_server PROPERTIES TIMEOUT 300)
# The study viewer in Debian's chromium, headless, driven by playwright-core (both installed by
# scripts/install-deps); its screenshots are left in the build folder's view-screenshots/ to be looked at.
find_program(NODE_PROGRAM node REQUIRED)
add_test(NAME view_browser COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/browser/view_test.mjs
         $<TARGET_FILE:rocksim_study> ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/view-screenshots)
set_tests_properties(view_browser PROPERTIES TIMEOUT 600)
# rocksim_study against hostile names and files: outputs naming inputs, special files, full disks, limits,
# deep study text, two runs on one database.
add_test(NAME study_safety COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/programs/study_safety_test.py
         $<TARGET_FILE:rocksim_study> ${PROJECT_SOURCE_DIR}/examples)
set_tests_properties(study_safety PROPERTIES TIMEOUT 900)
