#pragma once
// The run screen's design grid: positions are worked out on 640 x 200 design points and turned into screen
// pixels with the display settings' xScale and yScale. A slope point (X, Y) in feet lies at design column
// X × pixelsPerFootX + slopeLeftMargin and design row (startYHigh - Y) × pixelsPerFootY + slopeTopMargin; the
// slope picture and the rock's placement both use these margins.
namespace rs {

inline constexpr int designColumns = 640;
// Design column of X = 0, on which the height axis stands.
inline constexpr int slopeLeftMargin = 12;
// Design row of startYHigh, the top of the drawing and of the height axis.
inline constexpr int slopeTopMargin = 10;
// Design row of the baseline (the distance axis).
inline constexpr int slopeBaselineRow = 175;
// Design column beyond which no rock frame is placed: a frame box there would reach past the screen's edge.
inline constexpr int frameEdgeColumn = 618;

}  // namespace rs
