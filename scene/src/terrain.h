// Terrain: the height-map terrain read from a USGS ASCII DEM file.
//
// Split by concern: terrain.cpp (construction, the grid's arrays), terrain_loading.cpp (DEM
// files and the flat grid of an image), terrain_drawing.cpp (strip plan, display lists),
// terrain_queries.cpp (elevation, slope, normals, centre).
#ifndef TERRAIN_H
#define TERRAIN_H

#include <QMap>
#include <QObject>
#include <QVector>
#include <mutex>

// One triangle strip of the terrain mesh: between profile and neighbour, over the samples
// first to last inclusive (upwards when neighbour is profile + 1, downwards otherwise).
struct TerrainStrip {
    int profile;
    int neighbour;
    int first;
    int last;
    bool operator==(const TerrainStrip& other) const {
        return profile == other.profile && neighbour == other.neighbour && first == other.first &&
               last == other.last;
    }
};

// The strips of a grid of mapRow profiles with mapCol[i] samples each, in drawing order:
// from both ends towards the middle. A strip only covers samples whose colour and normals
// have all their neighbours in the grid; strips left without samples are dropped, and a grid
// of fewer than three profiles has none. Given the elevations, a strip is cut where either
// of its vertices is a void, and pieces of fewer than two samples are dropped.
QVector<TerrainStrip> terrainStripPlan(int mapRow, const int* mapCol,
                                       const float* const* mapElev = nullptr);

class Terrain {
  public:
    Terrain();
    ~Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // 0 when the file was read whole; 404 when it cannot be opened (terrain unchanged);
    // 1 when it holds less than its headers announce or a count out of range: an error line
    // goes to standard error and the grid keeps the profiles that were read completely.
    // Voids (stored samples at or below -32767, and rows a profile does not reach) hold NaN.
    int load(const char* fname);
    int loadTexture(const char* fname);
    void draw(int contextID);
    // NaN when a corner of the cell that weighs in is a void.
    float elev(float xPos, float zPos);
    float slope(float x0, float z0, float x1, float z1);
    // Straight up at a void or off the grid; a void or missing neighbour counts as level.
    void normalVec(int x, int z, float* norm);
    void normalVec(int x, int z, float& ret_x, float& ret_y, float& ret_z);
    float getCenterX();
    float getCenterZ();

    // The grid as loaded: spacings, profile count, sample count of profile i and sample
    // (i, j), NaN for a void or off the grid.
    float profileSpacing() const { return x_res; }
    float sampleSpacing() const { return z_res; }
    int profileCount() const { return mapRow; }
    int sampleCount(int i) const { return i >= 0 && i < mapRow ? mapCol[i] : 0; }
    float sample(int i, int j) const;

  private:
    // Installs a new grid in place of the old one, whose arrays are released.
    void replaceGrid(float xres, float zres, bool texture, int rows, int* cols, float** elevations);
    void releaseGrid(int rows, int* cols, float** elevations);
    void compileMesh();
    void pointColour(int i, int j, float* colour);

    float x_res;
    float z_res;
    int mapRow;
    int* mapCol;
    float** mapElev;
    QMap<int, int> gl_list_num;
    bool useTexture;

    // Guards gl_list_num, the grid swap and the list builds against rendering threads.
    std::mutex listMutex;
    // Counts grid replacements; a list built from an older grid is rebuilt on its next draw.
    int generation;
    QMap<int, int> listGeneration;
    // Ends the context-destruction hooks when the terrain goes first.
    QObject contextWatch;
};

#endif
