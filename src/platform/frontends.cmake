# Front ends that present the machine to people: a terminal and a window.
# SDL2 is not linked: the window and the speaker load it when they first need it (sdl_library.cpp), so that
# the terminal and the headless runner start without it. Its headers are used at build time only.
rocksim_library(rocksim_frontends src/platform/frontends rocksim_platform rocksim_version CLI11::CLI11 ${CMAKE_DL_LIBS})
target_include_directories(rocksim_frontends PUBLIC ${SDL2_INCLUDE_DIRS})
target_compile_options(rocksim_frontends PUBLIC ${SDL2_CFLAGS_OTHER})
pkg_get_variable(SDL2_LIBDIR sdl2 libdir)
if(SDL2_LIBDIR)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/frontends/sdl_library.cpp PROPERTIES
    COMPILE_DEFINITIONS ROCKSIM_SDL2_LIBDIR="${SDL2_LIBDIR}")
endif()
# Not linked, so not found by the package's library scan: the package depends on it by name.
set_property(GLOBAL APPEND PROPERTY ROCKSIM_RUNTIME_PACKAGES libsdl2-2.0-0)
# The picture of a headless text-screen snapshot, as the window shows it (for tests and screenshots).
add_executable(snapshot_picture ${CMAKE_CURRENT_SOURCE_DIR}/frontends/tools/snapshot_picture.cpp)
target_link_libraries(snapshot_picture PRIVATE rocksim_frontends)
rocksim_warnings(snapshot_picture)
