// The record layout of USGS ASCII DEM files: record length, field columns and sample places.
#ifndef DEMLAYOUT_H
#define DEMLAYOUT_H

namespace demlayout {

// A file is a sequence of records of at most this many characters; numbers sit right-aligned
// in fixed columns.
constexpr int RECORD_LENGTH = 1024;

// Some files put a line feed, or a carriage return and a line feed, after each record. A
// record after the header that begins with one starts after it. A line feed inside a record
// ends it: files of records of 1020 characters and a line feed hold every sample field, and
// the next record starts after the line feed. The header is always the file's first
// characters.
constexpr char RECORD_SEPARATOR = '\n';
constexpr char CARRIAGE_RETURN = '\r';

// Older files have a shorter header, and their first profile follows it directly.
constexpr int SHORT_HEADER_LENGTHS[] = {893, 918};
constexpr int SHORTEST_HEADER = 893;

// A fixed field: its first character within its record (counting from 0) and its width.
struct Field {
    int offset;
    int width;
};

// The largest and the smallest integer that a field of width characters holds.
constexpr long largestIn(int width) {
    return width > 0 ? 10 * largestIn(width - 1) + 9 : 0;
}
constexpr long smallestIn(int width) {
    return -largestIn(width - 1);
}

// Fields of the header (the type A record). The reader takes the reference system, the
// ground unit, the elevation unit, the corners, the resolutions and the profile count.
constexpr Field FILE_NAME = {0, 144};
constexpr Field DEM_LEVEL = {144, 6};
constexpr Field ELEVATION_PATTERN = {150, 6};
// 0 = geographic (spacing and positions in arc-seconds), 1 = UTM, 2 = State Plane.
constexpr Field PLANIMETRIC_SYSTEM = {156, 6};
constexpr int GEOGRAPHIC = 0;
constexpr Field ZONE = {162, 6};
// 0 = radians, 1 = feet, 2 = metres, 3 = arc-seconds.
constexpr Field GROUND_UNIT = {528, 6};
constexpr int ARC_SECONDS = 3;
// 1 = feet, 2 = metres.
constexpr Field ELEVATION_UNIT = {534, 6};
// What the reader takes of it: its last five characters.
constexpr Field ELEVATION_UNIT_READ = {ELEVATION_UNIT.offset + 1, ELEVATION_UNIT.width - 1};
constexpr Field POLYGON_SIDES = {540, 6};
// The corners of the coverage polygon: four pairs of easting and northing.
constexpr int CORNERS = 4;
constexpr Field cornerEasting(int corner) {
    return {546 + 48 * corner, 24};
}
constexpr Field cornerNorthing(int corner) {
    return {570 + 48 * corner, 24};
}
constexpr Field MINIMUM_ELEVATION = {738, 24};
constexpr Field MAXIMUM_ELEVATION = {762, 24};
constexpr Field ROTATION = {786, 24};
constexpr Field ACCURACY = {810, 6};
// Spatial resolution along x, along y (read as the terrain's z) and of the elevations: a
// sample is the stored integer times the z resolution; blank or zero counts as 1.
constexpr Field X_RESOLUTION = {816, 12};
constexpr Field Y_RESOLUTION = {828, 12};
constexpr Field Z_RESOLUTION = {840, 12};
// Rows and columns of profiles; the columns are the profiles the file holds.
constexpr Field PROFILE_ROWS = {852, 6};
constexpr Field PROFILE_COUNT = {858, 6};

// Fields of a profile's first record (the type B record).
constexpr Field PROFILE_ROW = {0, 6};
constexpr Field PROFILE_COLUMN = {6, 6};
constexpr Field SAMPLE_COUNT = {12, 6};
constexpr Field SAMPLE_COLUMNS = {18, 6};
constexpr Field FIRST_EASTING = {24, 24};
constexpr Field FIRST_NORTHING = {48, 24};
constexpr Field DATUM_ELEVATION = {72, 24};
constexpr Field PROFILE_MINIMUM = {96, 24};
constexpr Field PROFILE_MAXIMUM = {120, 24};
// A profile's first record must reach past its sample count.
constexpr int PROFILE_HEADER = SAMPLE_COUNT.offset + SAMPLE_COUNT.width;
// The numbers of a profile's first record, in order, when read separated by blanks.
constexpr int PROFILE_NUMBERS = 9;

// Stored samples at or below this hold no elevation (voids).
constexpr int VOID_LIMIT = -32767;

// Samples: six characters each, from here in a profile's first record and from 0 in the
// records that continue it.
constexpr int SAMPLE_WIDTH = 6;
constexpr int FIRST_SAMPLE = 144;
// A sample field starts at most here, so that it ends inside its record; a read position past
// it starts the next record. Samples stand at multiples of six, so the last one starts at 1014
// and characters 1020 to 1023 are not read.
constexpr int LAST_FIELD_START = RECORD_LENGTH - SAMPLE_WIDTH;
static_assert(FIRST_SAMPLE % SAMPLE_WIDTH == 0, "samples stand at multiples of their width");
constexpr int SAMPLES_IN_FIRST_RECORD = (LAST_FIELD_START - FIRST_SAMPLE) / SAMPLE_WIDTH + 1;
constexpr int SAMPLES_PER_RECORD = LAST_FIELD_START / SAMPLE_WIDTH + 1;

// True when a sample read or written at position would not fit: it goes to the next record.
constexpr bool pastLastField(int position) {
    return position > LAST_FIELD_START;
}

} // namespace demlayout

#endif
