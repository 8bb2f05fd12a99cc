#pragma once
// The version of this build, for --version and the files the programs write about themselves:
// "1.0.0" from a source tarball, "1.0.0 (git v1.0.0-4-g1a2b3c4)" or "1.0.0 (git 1a2b3c4-dirty)" from a
// checkout. Made at build time (cmake/make_version.cmake); link the library rocksim_version.
#include <string_view>

namespace rs {

std::string_view versionText();

}  // namespace rs
