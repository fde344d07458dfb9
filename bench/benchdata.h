// Generated inputs of the benchmarks, written once per run into a temporary stage directory.
#ifndef BENCHDATA_H
#define BENCHDATA_H

#include <QString>

namespace benchdata {

// The stage directory (made the working directory on first use).
QString stageDir();

// A scenario of count objects with translation, scale, velocity and one field each.
QString scenarioFile(int count);

// A definition of types types with properties properties and commands commands each,
// written as scene/basicstage.scn in the stage directory.
QString definitionFile(int types, int properties, int commands);

} // namespace benchdata

#endif
