// Terrain: construction, destruction and the grid's arrays.
#include "terrain.h"

Terrain::Terrain()
    : x_res(30), z_res(30), mapRow(0), mapCol(nullptr), mapElev(nullptr), useTexture(false),
      generation(0) {}

Terrain::~Terrain() {
    releaseGrid(mapRow, mapCol, mapElev);
}

// rows must count only the filled entries: load allocates room for every profile the file could
// hold, and pointers past the last complete one are uninitialised.
void Terrain::releaseGrid(int rows, int* cols, float** elevations) {
    if (elevations) {
        for (int i = 0; i < rows; ++i)
            delete[] elevations[i];
    }
    delete[] elevations;
    delete[] cols;
}

// Takes ownership of cols and elevations, which may be null when rows is 0.
void Terrain::replaceGrid(float xres, float zres, bool texture, int rows, int* cols,
                          float** elevations) {
    int oldRows;
    int* oldCols;
    float** oldElevations;
    {
        // A list build in another thread reads the grid under the same mutex.
        std::lock_guard<std::mutex> locker(listMutex);
        oldRows = mapRow;
        oldCols = mapCol;
        oldElevations = mapElev;
        x_res = xres;
        z_res = zres;
        useTexture = texture;
        mapRow = rows;
        mapCol = cols;
        mapElev = elevations;
        // Raised under the same lock as the swap, so draw records the generation that matches the
        // grid it compiled.
        ++generation;
    }
    // A list build can no longer reach the old arrays, so freeing them need not hold the mutex.
    releaseGrid(oldRows, oldCols, oldElevations);
}
