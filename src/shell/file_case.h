#pragma once
// Slope data file names as the user types them: the run set-up turns a to z into capitals, while the files
// themselves may carry small letters (the creation dialog keeps the name as typed). Names are matched the way
// the program's users expect from their disks, where the case of a letter does not make another file.
#include <string>

namespace rs {

// The name under which the file `name` exists: `name` itself when a file of that name exists, else the
// first entry (in name order) of the same folder whose name differs from it only in the case of the letters
// a to z; `name` unchanged when there is none, so that opening it reports what is wrong.
std::string existingFileName(const std::string& name);

}  // namespace rs
