// rocksim.retention and rocksim.fence_design: the study's ditch and fence design figures from a run's tables.
#include "python/design.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>

#include "python/arguments.h"
#include "python/errors.h"
#include "python/rock.h"
#include "study/design.h"

namespace rs::python {

namespace {

// A column of a numpy structured array (or any mapping of names to sequences) as doubles.
std::vector<double> column(py::handle table, const char* name) {
  py::object values;
  try {
    values = table[py::str(name)];
  } catch (py::error_already_set&) {
    throwValueError(std::string("the table has no column ") + name);
  }
  py::array_t<double> a;
  try {
    a = py::module_::import("numpy").attr("ascontiguousarray")(values, "float64").cast<py::array_t<double>>();
  } catch (py::error_already_set&) {
    throwTypeError(std::string("column ") + name + " must hold numbers");
  }
  const double* data = a.data();
  std::vector<double> out(data, data + a.size());
  return out;
}

bool hasColumn(py::handle table, const char* name) {
  const py::object dtype = py::getattr(table, "dtype", py::none());
  if (dtype.is_none()) return false;
  const py::object names = dtype.attr("names");
  if (names.is_none()) return false;
  for (py::handle n : names)
    if (py::str(n).cast<std::string>() == name) return true;
  return false;
}

py::object optional(const std::optional<double>& v) { return v ? py::object(py::float_(*v)) : py::object(py::none()); }

py::dict retention(py::object stops, double toeX, py::object ditchEdge, py::object lastX) {
  const std::vector<double> xs = column(stops, "x_ft");
  const py::array left = py::array(stops[py::str("outcome")].attr("__eq__")(py::str("left")));
  const auto leftBool = py::array_t<bool, py::array::forcecast>::ensure(left);
  std::vector<double> impacts;
  const bool withImpacts = hasColumn(stops, "first_impact_x_ft");
  if (withImpacts) impacts = column(stops, "first_impact_x_ft");
  std::vector<study::RockOutcome> rocks;
  double last = toeX;
  for (size_t i = 0; i < xs.size(); ++i) {
    if (!std::isfinite(xs[i])) throwValueError("stops: x_ft must be finite");
    study::RockOutcome r{leftBool.at(static_cast<py::ssize_t>(i)), xs[i], std::nullopt};
    if (withImpacts && std::isfinite(impacts[i])) r.firstImpactX = impacts[i];
    last = std::max(last, xs[i]);
    rocks.push_back(r);
  }
  if (!lastX.is_none()) last = realArg(lastX, "last_x_ft");
  if (!(last - toeX <= 1e6)) throwValueError("the slope's end lies more than a million feet beyond the toe");
  std::optional<double> edge;
  if (!ditchEdge.is_none()) edge = realArg(ditchEdge, "ditch_edge_x_ft");
  const study::RetentionFigures f = study::computeRetention(rocks, toeX, edge, last);
  py::dict out;
  out["toe_x_ft"] = f.toeX;
  out["rocks"] = f.released;
  out["reaching_toe"] = f.reachingToe;
  out["left_slope"] = f.leftSlope;
  py::array_t<double> d(static_cast<py::ssize_t>(f.curve.size())), pct(static_cast<py::ssize_t>(f.curve.size()));
  for (size_t i = 0; i < f.curve.size(); ++i) {
    d.mutable_at(static_cast<py::ssize_t>(i)) = f.curve[i].first;
    pct.mutable_at(static_cast<py::ssize_t>(i)) = f.curve[i].second;
  }
  out["distance_ft"] = d;
  out["retained_pct"] = pct;
  py::dict widths;
  for (size_t i = 0; i < study::retentionPercents.size(); ++i)
    widths[py::int_(study::retentionPercents[i])] = optional(f.widths[i]);
  out["widths_ft"] = widths;
  out["impact_p50_ft"] = optional(f.impactP50);
  out["impact_p90_ft"] = optional(f.impactP90);
  out["impact_max_ft"] = optional(f.impactMax);
  out["retained_at_ditch_edge_pct"] = optional(f.retainedAtDitchEdgePct);
  return out;
}

py::object fenceDesign(py::object passes, double x, const RockData& rock, int64_t percentile, double gammaTr,
                       double gammaDp, double gammaVol, double gammaGamma, double freeBorder) {
  if (percentile < 50 || percentile > 100) throwValueError("percentile must lie within 50..100");
  if (!(gammaTr >= 1 && gammaDp >= 1 && gammaVol >= 1 && gammaGamma >= 1))
    throwValueError("every partial factor must be at least 1");
  if (!(freeBorder >= 0.5)) throwValueError("free_border_m must be at least 0.5");
  const std::vector<double> cx = column(passes, "collector_x_ft"), speed = column(passes, "speed_fps"),
                            height = column(passes, "bounce_height_ft"), energy = column(passes, "kinetic_energy_ftlb"),
                            trans = column(passes, "translational_energy_ftlb"),
                            rot = column(passes, "rotational_energy_ftlb");
  std::vector<study::PassRow> rows;
  for (size_t i = 0; i < cx.size(); ++i) {
    study::PassRow p;
    p.collectorX = cx[i];
    p.speed = speed[i];
    p.bounceHeight = height[i];
    p.kineticEnergy = energy[i];
    p.translationalEnergy = trans[i];
    p.rotationalEnergy = rot[i];
    rows.push_back(p);
  }
  study::FenceFactors k;
  k.percentile = percentile;
  k.gammaTr = gammaTr;
  k.gammaDp = gammaDp;
  k.gammaVol = gammaVol;
  k.gammaGamma = gammaGamma;
  k.freeBorderM = freeBorder;
  const auto d = study::designFence(rows, x, rock.properties.radius.value(), rock.properties.mass.value(), k);
  if (!d) return py::none();
  py::dict out;
  out["passes"] = d->passes;
  out["percentile"] = d->percentile;
  out["speed_fps"] = d->speedFps;
  out["height_lowest_ft"] = d->heightLowestFt;
  out["height_centre_ft"] = d->heightCentreFt;
  out["energy_p95_ftlb"] = d->energyP95Ftlb;
  out["energy_p98_ftlb"] = d->energyP98Ftlb;
  out["translational_p95_ftlb"] = d->translationalP95Ftlb;
  out["rotational_p95_ftlb"] = d->rotationalP95Ftlb;
  out["mass_kg"] = d->massKg;
  out["design_speed_ms"] = d->designSpeedMs;
  out["design_mass_kg"] = d->designMassKg;
  out["design_energy_kj"] = d->designEnergyKJ;
  out["free_border_m"] = d->freeBorderM;
  out["design_height_m"] = d->designHeightM;
  out["required_mel_kj"] = d->requiredMelKJ;
  out["mel_class"] = *d->melClass;
  out["required_sel_kj"] = d->requiredSelKJ;
  out["sel_class"] = *d->selClass;
  out["nominal_height_m"] = d->nominalHeightM;
  return out;
}

constexpr const char* retentionDoc = R"(Ditch design from a run's stops, as the catchment design guide presents it.

retention(stops, toe_x_ft, ditch_edge_x_ft=None, last_x_ft=None) -> dict

stops            a run's stops (numpy structured array with outcome and x_ft; first_impact_x_ft when it
                 has one, as a study database's stops table)
toe_x_ft         the foot of the face, ft
ditch_edge_x_ft  the catchment's outer edge, ft (optional)
last_x_ft        the slope's end, ft (default: the farthest stop)

Of the rocks that reach the toe (stopped at or beyond it, or left the slope): rocks, reaching_toe,
left_slope, distance_ft and retained_pct (the cumulative % retained within each whole foot from the
toe), widths_ft {50, 90, 95, 99: ft, None when not retained on the slope}, impact_p50_ft,
impact_p90_ft, impact_max_ft (first impact beyond the toe; None without first_impact_x_ft) and
retained_at_ditch_edge_pct.)";

constexpr const char* fenceDoc = R"(Fence design at one collector after EAD 340059-00-0106 and UNI 11211-4.

fence_design(passes, collector_x_ft, rock, percentile=95, gamma_tr=1.10, gamma_dp=1.10, gamma_vol=1.10,
             gamma_gamma=1.0, free_border_m=0.5) -> dict or None (no rock crossed)

The characteristic translational speed and centre height (the percentile of the crossings), the design
speed v_t·γTr·γDp (m/s), mass m·γVol·γγ (kg), energy ½·m_d·v_d² (kJ) and height h_t·γTr·γDp + f_min (m),
the energy classes designed on MEL (γE 1.2) and SEL (γE 1.0), the nominal height (next half metre), and
the 95th/98th percentile energies with their translational and rotational parts (ft lb).)";

}  // namespace

void bindDesign(py::module_& m) {
  m.def("retention", &retention, py::arg("stops"), py::arg("toe_x_ft"), py::arg("ditch_edge_x_ft") = py::none(),
        py::arg("last_x_ft") = py::none(), retentionDoc);
  m.def("fence_design", &fenceDesign, py::arg("passes"), py::arg("collector_x_ft"), py::arg("rock"),
        py::arg("percentile") = 95, py::arg("gamma_tr") = 1.10, py::arg("gamma_dp") = 1.10, py::arg("gamma_vol") = 1.10,
        py::arg("gamma_gamma") = 1.0, py::arg("free_border_m") = 0.5, fenceDoc);
}

}  // namespace rs::python
