# Front ends that present the machine to people: a terminal and a window.
rocksim_library(rocksim_frontends src/platform/frontends rocksim_platform PkgConfig::SDL2 CLI11::CLI11)
