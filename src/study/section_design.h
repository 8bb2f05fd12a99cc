#pragma once
// What the design figures of one slope need to know of it: where the face meets the catchment (the toe),
// where the catchment ends (the ditch edge), and the collectors that stand for a fence, the ditch's edge or
// the road's. A [[slope]] table of the study file gives them for a slope file; a generated section knows its
// own toe and catchment.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rs::study {

enum class CollectorRole {
  Plain,      // a position where the figures are wanted, no more
  Fence,      // a net fence: its design values are worked out there
  DitchEdge,  // the catchment's outer edge
  RoadEdge,   // the edge of the travelled way
};

// "plain", "fence", "ditch_edge", "road_edge"; none for another word.
std::optional<CollectorRole> collectorRoleNamed(std::string_view name);
const char* collectorRoleName(CollectorRole role);

struct DesignCollector {
  std::string name;  // as the study file names it (may be empty)
  double x = 0;      // ft
  CollectorRole role = CollectorRole::Plain;
};

struct SectionDesign {
  std::optional<double> toeX;        // ft: the foot of the face, where a rock enters the catchment
  std::optional<double> ditchEdgeX;  // ft: the catchment's outer edge (a ditch_edge collector's x when not given)
  std::vector<DesignCollector> collectors;
};

}  // namespace rs::study
