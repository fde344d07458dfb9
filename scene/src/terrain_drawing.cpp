// Terrain: the strip plan and the display list of the mesh, one per context identifier.
#include "terrain.h"

#include <GL/gl.h>
#include <algorithm>
#include <climits>
#include <cstdio>

#include "glsupport.h"

QVector<TerrainStrip> terrainStripPlan(int mapRow, const int* mapCol) {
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
                plan.append({li, li + 1, 1, last});
            ++li;
        } else {
            // Samples mapCol[ri] - 2 down to 2, reading profiles ri - 2 to ri + 1.
            const int first = shortest(ri - 2, ri + 1) - 2;
            if (first >= 2)
                plan.append({ri, ri - 1, first, 2});
            --ri;
        }
        isLeftTurn = !isLeftTurn;
    }
    return plan;
}

void Terrain::draw(int contextID) {
    std::unique_lock<std::mutex> locker(listMutex);
    const auto found = gl_list_num.constFind(contextID);
    const bool built = found != gl_list_num.constEnd() && found.value() > 0;
    if (built && listGeneration.value(contextID) == generation) {
        const GLuint list = GLuint(found.value());
        locker.unlock();
        glCallList(list);
        return;
    }

    // First draw for this identifier, or the first since a load: compile the current grid,
    // into the list this identifier already has if any. The mutex keeps a second thread
    // from building the same list meanwhile.
    std::fprintf(stderr, "contextID: %d\n", contextID);
    const GLuint list = built ? GLuint(found.value()) : glGenLists(1);
    if (list == 0)
        return;
    if (!built) {
        gl_list_num.insert(contextID, int(list));
        glsupport::whenCurrentContextDestroyed(&contextWatch, [this, contextID] {
            std::lock_guard<std::mutex> forget(listMutex);
            gl_list_num.remove(contextID);
            listGeneration.remove(contextID);
        });
    }
    listGeneration.insert(contextID, generation);
    glNewList(list, GL_COMPILE);
    compileMesh();
    glEndList();
    locker.unlock();
    glCallList(list);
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
    for (const TerrainStrip& strip : terrainStripPlan(mapRow, mapCol)) {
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
        for (int b = -1; b <= 1; ++b)
            sum += mapElev[i + a][j + b];
    // Ground at or below zero is water.
    const bool water = sum <= 0;
    colour[0] = water ? 0.5f : 1.0f;
    colour[1] = water ? 0.5f : 1.0f;
    colour[2] = 1.0f;
}
