// Terrain: construction and destruction.
#include "terrain.h"

Terrain::Terrain()
    : x_res(30), z_res(30), mapRow(0), mapCol(nullptr), mapElev(nullptr), useTexture(false) {}

Terrain::~Terrain() {}

int Terrain::load(const char*) { return 404; }
int Terrain::loadTexture(const char*) { return 0; }
void Terrain::draw(int) {}
float Terrain::elev(float, float) { return 0; }
float Terrain::slope(float, float, float, float) { return 0; }
void Terrain::normalVec(int, int, float* norm) { norm[0] = 0, norm[1] = 1, norm[2] = 0; }
void Terrain::normalVec(int, int, float& ret_x, float& ret_y, float& ret_z) {
    ret_x = 0, ret_y = 1, ret_z = 0;
}
float Terrain::getCenterX() { return 0; }
float Terrain::getCenterZ() { return 0; }
