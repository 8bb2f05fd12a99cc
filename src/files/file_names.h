#pragma once
// File names as the programs' users type them, and the files they name on this machine.
//
// The PC's file names are blind to the case of letters and its folders are separated by "\"; this machine's
// names are not, and use "/". One lookup serves every program that opens or creates a slope data file, so a
// name always reaches the same file whether it is read or written:
//   - "\" and "/" both separate folders;
//   - each part of the path is matched to an existing entry of its folder without regard to the case of the
//     letters a to z (an entry spelled exactly as typed first, else the first in name order);
//   - a part that matches nothing stays as typed, so a new file is created with the name as typed and a
//     missing folder is reported as such (76).
#include <string>
#include <string_view>

namespace rs {

// The name that is used for a typed name: blanks (spaces and tabs) at either end removed.
std::string trimmedFileName(std::string_view typed);

// The path on this machine for a file name typed on the PC (PC character codes, as the keyboard gives
// them): the characters above 127 in this machine's encoding (UTF-8), then the lookup above. A name that
// is empty or only blanks, or holds a wildcard (* or ?), is error 64: the PC refuses such names.
std::string pathForPcName(std::string_view pcName);

// The lookup alone, for a name already in this machine's encoding (a command-line argument).
std::string existingPath(std::string_view name);

// The name that keeps a slope file's previous contents when it is replaced: the name with its extension
// replaced by BAK (THREE.DAT: THREE.BAK), in small letters when the name has only small ones.
std::string backupNameFor(const std::string& path);

}  // namespace rs
