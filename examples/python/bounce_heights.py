#!/usr/bin/env python3
"""The 95th percentile bounce height along a slope for three sizes of rock, drawn as a PNG.

    python3 bounce_heights.py [SLOPE.DAT [OUT.png]]

Rolls 1000 spheres of each size down the slope (DITCH.DAT beside this folder unless told otherwise), with a
collector every 5 ft, and plots for each collector the height above the surface that 95 % of the rocks
crossing it stay under, with the slope's profile below.
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")  # no window: straight to the file
import matplotlib.pyplot as plt
import numpy as np

import rocksim

here = os.path.dirname(os.path.abspath(__file__))
slope_file = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "DITCH.DAT")
out = sys.argv[2] if len(sys.argv) > 2 else "bounce_heights.png"

slope = rocksim.read_slope(slope_file)
cells = slope.cells
collectors = np.arange(cells["begin_x_ft"][0] + 5, cells["end_x_ft"][-1] + 0.5, 5.0)

fig, (heights, profile) = plt.subplots(2, 1, sharex=True, figsize=(9, 6), height_ratios=[2, 1])
for diameter in (0.5, 1, 2):
    r = rocksim.run(slope, rocksim.Rock("sphere", diameter=diameter), rocks=1000, collectors=collectors)
    xs, p95 = [], []
    for x in collectors:
        h = r.passes["bounce_height_ft"][r.passes["collector_x_ft"] == x]
        if len(h):
            xs.append(x)
            p95.append(np.percentile(h, 95, method="inverted_cdf"))  # nearest rank, as the studies give it
    heights.plot(xs, p95, marker="o", markersize=3, label=f"{diameter:g} ft sphere")

heights.set_ylabel("95th percentile bounce height (ft)")
heights.set_title(f"{slope.location.strip()}: 1000 rocks of each size")
heights.grid(True, alpha=0.3)
heights.legend()
x = np.append(cells["begin_x_ft"], cells["end_x_ft"][-1])
y = np.append(cells["begin_y_ft"], cells["end_y_ft"][-1])
profile.fill_between(x, y, y.min() - 5, color="tan")
profile.plot(x, y, color="saddlebrown")
profile.set_xlabel("X (ft)")
profile.set_ylabel("slope (ft)")
fig.tight_layout()
fig.savefig(out, dpi=100)
print(out)
