#pragma once
// The choices of a fence design (study/design.h has the method), as a study file sets them.
#include <cstdint>

namespace rs::study {

// The partial factors and the choices of the method. The defaults are the values UNI 11211-4 gives for the
// less favourable case of each pair: γTr 1.10 (restitution coefficients taken from the literature rather than
// back-analysed: 1.02), γDp 1.10 (a slope profile of low quality: 1.02), γVol 1.10 (a design block of low
// precision: 1.02), γγ 1.00 (the unit weight; the standard asks at least 1.0), f_min 0.5 m (the least free
// border), γE 1.2 on MEL and 1.0 on SEL.
struct FenceFactors {
  int64_t percentile = 95;
  double gammaTr = 1.10;
  double gammaDp = 1.10;
  double gammaVol = 1.10;
  double gammaGamma = 1.00;
  double freeBorderM = 0.5;
  double gammaEMel = 1.2;
  double gammaESel = 1.0;
};

}  // namespace rs::study
