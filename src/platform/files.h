#pragma once
// Files in the current directory. Failures are the numbered errors the programs report:
// 53 not found, 64 bad file name (an empty name among others), 76 path not found, 70 permission denied,
// 75 path/file access error (a directory), 61 disk full (or a file past the size allowed), 57 device I/O error.
#include <string>

namespace rs {

// Reads a whole file as bytes. The programs read small text files item by item; they read them whole first.
std::string readFile(const std::string& name);

// Creates or replaces a file with the given bytes. The bytes go to a temporary file in the same folder,
// which is renamed over the name only when it is complete, so that a failure never leaves a half-written
// file in place of the old one.
void writeFile(const std::string& name, const std::string& bytes);

// Appends bytes to a file, creating it when it does not exist.
void appendFile(const std::string& name, const std::string& bytes);

// Whether a file of that name exists (and is not a folder).
bool fileExists(const std::string& name);

// Maps an errno value of a failed open, read or write to the error code the programs report.
int errorCodeForErrno(int e);

}  // namespace rs
