// Terrain: elevation, slope, normals and centre of the grid.
#include "terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// floor(v) as an index, kept within [-1, 2^30] so that far-off positions stay off the grid
// without overflowing an int.
int cellIndex(float v) {
    if (v < 0)
        return -1;
    if (v >= float(1 << 30))
        return 1 << 30;
    return int(std::floor(v));
}

} // namespace

float Terrain::elev(float xPos, float zPos) {
    const float x = xPos / x_res;
    const float z = zPos / z_res;
    if (std::isnan(x) || std::isnan(z))
        return std::numeric_limits<float>::quiet_NaN();
    if (mapRow <= 0)
        return 0;
    const int i = cellIndex(x);
    const int j = cellIndex(z);
    if (i >= 0 && i < mapRow - 2 && j >= 0 && j < mapCol[i] - 2 && j + 1 < mapCol[i + 1]) {
        // Bilinear inside the cell: exactly the corner value at the corner. A corner without
        // weight is left out, so that a void there does not count.
        const float fracX = x - float(i);
        const float fracZ = z - float(j);
        auto blend = [](float a, float b, float f) {
            return f == 0 ? a : f == 1 ? b : a * (1 - f) + b * f;
        };
        const float near = blend(mapElev[i][j], mapElev[i + 1][j], fracX);
        if (fracZ == 0)
            return near;
        return blend(near, blend(mapElev[i][j + 1], mapElev[i + 1][j + 1], fracX), fracZ);
    }
    const int ci = std::max(0, std::min(i, mapRow - 1));
    if (mapCol[ci] <= 0)
        return 0;
    const int cj = std::max(0, std::min(j, mapCol[ci] - 1));
    return mapElev[ci][cj];
}

float Terrain::slope(float x0, float z0, float x1, float z1) {
    const float flatDist = std::sqrt((x1 - x0) * (x1 - x0) + (z1 - z0) * (z1 - z0));
    const float elevDist = elev(x1, z1) - elev(x0, z0);
    return elevDist / flatDist;
}

void Terrain::normalVec(int x, int z, float* norm) {
    if (x < 0 || x >= mapRow || z < 0 || z >= mapCol[x] || std::isnan(mapElev[x][z])) {
        norm[0] = 0, norm[1] = 1, norm[2] = 0;
        return;
    }
    // A neighbour missing at the grid's edge, or a void, counts as level with the point.
    const float centre = mapElev[x][z];
    auto at = [this, centre](int i, int j) {
        if (i < 0 || i >= mapRow || j < 0 || j >= mapCol[i] || std::isnan(mapElev[i][j]))
            return centre;
        return mapElev[i][j];
    };
    const float nx = 15 * (at(x - 1, z) - at(x + 1, z));
    const float ny = 900;
    const float nz = 15 * (at(x, z + 1) - at(x, z - 1));
    const float length = float(std::sqrt(double(nx) * nx + double(ny) * ny + double(nz) * nz));
    norm[0] = nx / length;
    norm[1] = ny / length;
    norm[2] = nz / length;
}

void Terrain::normalVec(int x, int z, float& ret_x, float& ret_y, float& ret_z) {
    float norm[3];
    normalVec(x, z, norm);
    ret_x = norm[0];
    ret_y = norm[1];
    ret_z = norm[2];
}

float Terrain::sample(int i, int j) const {
    if (i < 0 || i >= mapRow || j < 0 || j >= mapCol[i])
        return std::numeric_limits<float>::quiet_NaN();
    return mapElev[i][j];
}

float Terrain::getCenterX() {
    const int centerX = mapRow / 2;
    return float(centerX) * x_res;
}

float Terrain::getCenterZ() {
    if (mapRow <= 0)
        return 0;
    const int centerZ = mapCol[mapRow / 2] / 2;
    return float(centerZ) * z_res;
}
