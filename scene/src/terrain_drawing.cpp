// Terrain: the strip plan and the display list of the mesh, one per context identifier.
#include "terrain.h"

#include <GL/gl.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "contextcache.h"

namespace {

// Appends strip, cut into the pieces whose vertices on both profiles hold elevations.
void appendWithoutVoids(QVector<TerrainStrip>& plan, const TerrainStrip& strip,
                        const float* const* mapElev) {
    if (!mapElev) {
        plan.append(strip);
        return;
    }
    const int step = strip.neighbour > strip.profile ? 1 : -1;
    auto solid = [&](int j) {
        return !std::isnan(mapElev[strip.profile][j]) && !std::isnan(mapElev[strip.neighbour][j]);
    };
    int first = -1;
    for (int j = strip.first;; j += step) {
        const bool here = solid(j);
        if (here && first < 0)
            first = j;
        const bool lastHere = j == strip.last;
        if (first >= 0 && (!here || lastHere)) {
            const int last = here ? j : j - step;
            if (last != first)
                plan.append({strip.profile, strip.neighbour, first, last});
            first = -1;
        }
        if (lastHere)
            break;
    }
}

} // namespace

QVector<TerrainStrip> terrainStripPlan(int mapRow, const int* mapCol, const float* const* mapElev) {
    QVector<TerrainStrip> plan;
    // The loop below meets in the middle only for three profiles or more.
    if (mapRow < 3 || !mapCol)
        return plan;
    auto shortest = [mapCol](int from, int to) {
        int length = INT_MAX;
        for (int k = from; k <= to; ++k)
            length = std::min(length, mapCol[k]);
        return length;
    };
    int li = 1;
    int ri = mapRow - 2;
    bool isLeftTurn = true;
    while (li != ri) {
        if (isLeftTurn) {
            // Samples 1 to mapCol[li] - 3; the colour and the two normals read profiles
            // li - 1 to li + 2, one sample to either side.
            const int last = std::min(mapCol[li] - 3, shortest(li - 1, li + 2) - 2);
            if (last >= 1)
                appendWithoutVoids(plan, {li, li + 1, 1, last}, mapElev);
            ++li;
        } else {
            // Samples mapCol[ri] - 2 down to 2, reading profiles ri - 2 to ri + 1.
            const int first = shortest(ri - 2, ri + 1) - 2;
            if (first >= 2)
                appendWithoutVoids(plan, {ri, ri - 1, first, 2}, mapElev);
            --ri;
        }
        isLeftTurn = !isLeftTurn;
    }
    return plan;
}

void Terrain::draw(int contextID) {
    // The first draw for this identifier, or the first since a load, compiles the current
    // grid, into the list this identifier already has if any. It runs under the mutex, which
    // keeps a second thread from building the same list and a load from swapping the grid.
    auto compile = [this, contextID](int existing) {
        std::fprintf(stderr, "contextID: %d\n", contextID);
        const GLuint list = existing > 0 ? GLuint(existing) : glGenLists(1);
        if (list == 0)
            return 0;
        listGeneration.insert(contextID, generation);
        glNewList(list, GL_COMPILE);
        compileMesh();
        glEndList();
        return int(list);
    };
    auto stale = [this, contextID](int) { return listGeneration.value(contextID) != generation; };
    auto forgetGeneration = [this](int id) { listGeneration.remove(id); };
    const int list = ContextCache(gl_list_num, listMutex, &contextWatch, forgetGeneration)
                         .findOrBuildLocked(contextID, compile, stale);
    if (list > 0)
        glCallList(GLuint(list));
}

void Terrain::compileMesh() {
    if (useTexture)
        glEnable(GL_TEXTURE_2D);
    auto vertex = [this](int i, int j) {
        float normal[3];
        normalVec(i, j, normal);
        glNormal3fv(normal);
        glTexCoord2d(double(i) / mapRow, double(j) / mapCol[i]);
        glVertex3f(x_res * float(i), mapElev[i][j], -z_res * float(j));
    };
    for (const TerrainStrip& strip : terrainStripPlan(mapRow, mapCol, mapElev)) {
        const int step = strip.neighbour > strip.profile ? 1 : -1;
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = strip.first;; j += step) {
            float colour[3];
            pointColour(strip.profile, j, colour);
            glColor3fv(colour);
            vertex(strip.profile, j);
            vertex(strip.neighbour, j);
            if (j == strip.last)
                break;
        }
        glEnd();
    }
    if (useTexture)
        glDisable(GL_TEXTURE_2D);
}

void Terrain::pointColour(int i, int j, float* colour) {
    float sum = 0;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b) {
            // Voids do not count.
            const float e = mapElev[i + a][j + b];
            if (!std::isnan(e))
                sum += e;
        }
    // Ground at or below zero is water.
    const bool water = sum <= 0;
    colour[0] = water ? 0.5f : 1.0f;
    colour[1] = water ? 0.5f : 1.0f;
    colour[2] = 1.0f;
}
