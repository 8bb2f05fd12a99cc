#pragma once
// Slopes made from a cut's geometry: a face (with optional benches), a catchment, an optional rising
// foreslope and an optional road, each of a named material, made into the cells of a slope data file.
//
//   [[section]]
//   name = "odot"
//   face_height = [40, 60, 80]            # ft; a list (or {from, to, step}) multiplies the slopes
//   face_ratio = [0, 0.25, 0.5]           # H per V; 0 is vertical (made 1 ft wide: see below)
//   benches = [{height = 20, width = 10}] # optional: ft above the toe, ft wide
//   catchment_width = 40                  # ft, from the toe
//   catchment_slope = [0, "6H:1V"]        # rise per run, positive away from the face, or "NH:1V"
//   foreslope = {width = 10, slope = 0.5} # optional, after the catchment
//   road = {width = 24, slope = 0}        # optional, after the foreslope
//   face_material = "hard rock"           # a name (built in or a [[material]] table) for each part
//   release_height = [1, 1]               # ft above the crest: the first and the last rock's start
//
// The cells of a slope data file have whole-foot ends, so every vertex is rounded to the nearest foot (halves
// to the even neighbour). A face part whose horizontal offset rounds to 0 (every part of a vertical face) is
// made 1 ft wide, the smallest offset with which the cell has a gradient; the slope's notes say so.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/slope_writer.h"
#include "study/section_design.h"

namespace rs::study {

struct Material {
  std::string name;
  double roughness = 0;   // ft
  double tangential = 0;  // fraction 0..1
  double normal = 0;      // coefficient of restitution
};

// hard rock, soft rock, talus, soil, gravel, asphalt.
const std::vector<Material>& builtInMaterials();
const Material* findMaterial(const std::vector<Material>& materials, const std::string& name);

struct Bench {
  double height = 0;  // ft above the toe
  double width = 0;   // ft
};

struct Reach {
  double width = 0;  // ft
  double slope = 0;  // rise per run, positive away from the face
};

// One slope's geometry and materials (every list already chosen).
struct SectionSpec {
  std::string name;
  double faceHeight = 0;  // ft
  double faceRatio = 0;   // H per V
  std::vector<Bench> benches;
  double catchmentWidth = 0;  // ft
  double catchmentSlope = 0;  // rise per run
  std::optional<Reach> foreslope, road;
  Material face, bench, catchment, foreslopeMaterial, roadMaterial;
  double releaseLow = 1, releaseHigh = 1;  // ft above the crest
  std::optional<double> analysisOffset;    // ft beyond the toe; the catchment's outer edge when not given
};

struct GeneratedSlope {
  std::string name;  // the section's name and the values that set it apart from its siblings
  NewSlopeFile file;
  SectionDesign design;            // its toe, catchment edge, and collectors named "toe" and "ditch edge"
  std::vector<std::string> notes;  // what the generator chose for the user (a vertical face's offset)
  // Of each cell (cell 1 first): the name of its material, and the part it belongs to (face, bench,
  // catchment, foreslope, road).
  std::vector<std::string> cellMaterials, cellParts;
};

// Raised for a geometry that cannot be a slope (a coordinate beyond 16 bits, a bench above the crest...).
struct SectionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

GeneratedSlope generateSection(const SectionSpec& section);

}  // namespace rs::study
