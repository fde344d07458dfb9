// Generated inputs of the benchmarks, written once per run into a temporary stage directory.
#ifndef BENCHDATA_H
#define BENCHDATA_H

#include <QString>

namespace benchdata {

// The stage directory (made the working directory on first use, removed at exit).
QString stageDir();

// A scenario of count objects with translation, scale, velocity and one field each.
QString scenarioFile(int count);

// A definition of types types with properties properties and commands commands each,
// written as scene/basicstage.scn in the stage directory.
QString definitionFile(int types, int properties, int commands);

// A DEM file of profiles profiles of as many samples each, with or without a line feed
// after each record, written by the project's DEM writer.
QString demFile(int profiles, bool lineFeeds);

// The globe tile of rows rows at "../../data/globe/elevation_map/g10g" from the stage
// directory: the project's own tile when it has that size, else one made by globegen.
// Returns the path, or an empty text when it cannot be made.
QString globeTile(int rows);

} // namespace benchdata

#endif
