// Terrain: the height-map terrain read from a USGS ASCII DEM file.
#ifndef TERRAIN_H
#define TERRAIN_H

#include <QMap>

class Terrain {
public:
    Terrain();
    ~Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    int load(const char* fname);
    int loadTexture(const char* fname);
    void draw(int contextID);
    float elev(float xPos, float zPos);
    float slope(float x0, float z0, float x1, float z1);
    void normalVec(int x, int z, float* norm);
    void normalVec(int x, int z, float& ret_x, float& ret_y, float& ret_z);
    float getCenterX();
    float getCenterZ();

private:
    float x_res;
    float z_res;
    int mapRow;
    int* mapCol;
    float** mapElev;
    QMap<int, int> gl_list_num;
    bool useTexture;
};

#endif
