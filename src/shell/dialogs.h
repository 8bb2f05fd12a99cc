#pragma once
// The defaults screen and the dialogs that set the rock and the start values of a run.
#include "engine/simulation.h"
#include "platform/machine.h"

namespace rs {

// A question answered by one key: Y or y is yes, every other key no.
bool askYes(Machine& m);

// The defaults screen with its question; Y or y leads to the change-values dialog and the shape dialog,
// any other key to the sphere's diameter alone. Returns with the rock's properties computed.
void defaultsScreen(Machine& m, Simulation& sim);

// Number of rocks, starting velocities and density, each kept or changed, until the changes are confirmed;
// then the shape dialog.
void changeValuesDialog(Machine& m, Simulation& sim);

// The shape number and that shape's size questions, until the values are confirmed. A shape number below 0
// or above 255 is error 5; 0 and 4..255 ask nothing and change nothing.
void shapeDialog(Machine& m, Simulation& sim);

// The size questions of the chosen shape at rows 13 and 15, ending with the rock's properties.
void sizeQuestions(Machine& m, Simulation& sim);

// The sphere's diameter on a freshly cleared screen, then its properties.
void sphereSizeQuestion(Machine& m, Simulation& sim);

}  // namespace rs
