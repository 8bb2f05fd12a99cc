#pragma once
// The step numbers shown on the error recovery screen after "Error Encountered in line number": each part
// of a run's set-up and of the run itself runs as one (rs::withStep), so that the screen tells
// where an error arose. 0 where no step applies.
namespace rs::step {

inline constexpr int fileName = 100;        // the name taken, the run defaults set
inline constexpr int slopeHeader = 200;     // opening the slope data file and reading its header
inline constexpr int defaultsScreen = 300;  // the defaults screen and its question
inline constexpr int changeValues = 400;    // the change-values dialog
inline constexpr int shapeDialog = 500;     // the shape dialog: the shape number
inline constexpr int diskSize = 510;        // the disk's diameter and thickness, its properties
inline constexpr int cylinderSize = 520;    // the cylinder's diameter and length, its properties
inline constexpr int sphereSize = 530;      // the sphere's diameter, its properties
inline constexpr int slopeTable = 600;      // the slope table screen: file name line and value block
inline constexpr int startYStep = 610;      // the step between release heights
inline constexpr int tableHeading = 620;    // the column headings
inline constexpr int location = 700;        // the location line
inline constexpr int spaceBar = 710;        // the note and the wait for the space bar
inline constexpr int slopeComplete = 800;   // the values derived from the complete slope
inline constexpr int runScreen = 900;       // setting up the run screen and drawing the slope
inline constexpr int run = 910;             // the rocks rolling
inline constexpr int endOfRun = 920;        // the total and the end-of-run prompt
inline constexpr int results = 950;         // the result pages and the results menu
// Reading cell i of the slope data file and printing its table row: cellBase + i.
inline constexpr int cellBase = 1000;

}  // namespace rs::step
