#pragma once
// Reading [[section]] and [[material]] tables (of a study file or of a file of sections alone) into the slopes
// they make. Every value of a section may be one value, a list or a range {from, to, step}; the slopes are
// every combination, in the order face_height, face_ratio, catchment_width, catchment_slope, then the
// materials (face, bench, catchment, foreslope, road), the last varying fastest.
//
//   [[material]]
//   name = "weathered basalt"
//   roughness = 0.8        # ft
//   tangential = 0.82
//   normal = 0.28
#include <filesystem>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "study/section.h"

namespace rs::study {

// The materials of a document: the built-in ones, then its [[material]] tables (a table may redefine a
// built-in name). `file` names the document in messages (StudyFileError).
std::vector<Material> readMaterials(const toml::table& doc, const std::string& file);

// The slopes of every [[section]] table of `doc`, in order. Throws StudyFileError (file, line, key).
std::vector<GeneratedSlope> readSections(const toml::table& doc, const std::string& file);

// A file holding [[section]] (and [[material]]) tables only.
std::vector<GeneratedSlope> readSectionFile(const std::filesystem::path& file);

// The slope file bytes of a generated slope.
std::string sectionSlopeBytes(const GeneratedSlope& g);

}  // namespace rs::study
