# Front ends that present the machine to people: a terminal and a window.
rocksim_library(rocksim_frontends src/platform/frontends rocksim_platform rocksim_version PkgConfig::SDL2 CLI11::CLI11)
# The picture of a headless text-screen snapshot, as the window shows it (for tests and screenshots).
add_executable(snapshot_picture ${CMAKE_CURRENT_SOURCE_DIR}/frontends/tools/snapshot_picture.cpp)
target_link_libraries(snapshot_picture PRIVATE rocksim_frontends)
rocksim_warnings(snapshot_picture)
