// The teapot drawn through GL's evaluators; no mesh is stored, and nothing
// is kept between calls.
#include "render/teapot.h"

#include "render/teapot_tables.h"

namespace fixed_function {

namespace {

// GL's attribute stack keeps the evaluator enables and the grid but not the
// maps themselves, so the two maps the pot loads are saved before the draw
// and loaded back after it. 30 is the largest map order GL drivers accept
// in practice; a larger map would be left as the pot leaves it.
constexpr int kMaxSavedOrder = 30;

struct SavedMap {
    GLenum target;
    int size; // floats per control point
    bool kept;
    GLint order[2];
    GLfloat domain[4];
    GLfloat points[kMaxSavedOrder * kMaxSavedOrder * 3];
};

void saveMap(SavedMap& map, GLenum target, int size)
{
    map.target = target;
    map.size = size;
    glGetMapiv(target, GL_ORDER, map.order);
    glGetMapfv(target, GL_DOMAIN, map.domain);
    map.kept = map.order[0] <= kMaxSavedOrder && map.order[1] <= kMaxSavedOrder;
    if (map.kept)
        glGetMapfv(target, GL_COEFF, map.points);
}

void restoreMap(const SavedMap& map)
{
    if (!map.kept)
        return;
    // GL hands the points back with v running fastest.
    glMap2f(map.target, map.domain[0], map.domain[1], map.size * map.order[1], map.order[0], map.domain[2],
            map.domain[3], map.size, map.order[1], map.points);
}

} // namespace

void drawTeapotMesh(int grid, double scale, GLenum mode)
{
    SavedMap savedVertices;
    SavedMap savedTexCoords;
    saveMap(savedVertices, GL_MAP2_VERTEX_3, 3);
    saveMap(savedTexCoords, GL_MAP2_TEXTURE_COORD_2, 2);
    glPushAttrib(GL_ENABLE_BIT | GL_EVAL_BIT);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    glEnable(GL_MAP2_VERTEX_3);
    glEnable(GL_MAP2_TEXTURE_COORD_2);
    glPushMatrix();
    // Model z up becomes +y; the pot is centred on half its height.
    glRotatef(270.0f, 1.0f, 0.0f, 0.0f);
    const float f = static_cast<float>(0.5 * scale);
    glScalef(f, f, f);
    glTranslatef(0.0f, 0.0f, -1.5f);
    PatchNets nets;
    for (int patch = 0; patch < kTeapotPatchCount; ++patch) {
        buildPatchNets(patch, nets);
        glMap2f(GL_MAP2_TEXTURE_COORD_2, 0.0f, 1.0f, 2, 2, 0.0f, 1.0f, 4, 2, &teapotTexCoords[0][0][0]);
        for (int n = 0; n < nets.count; ++n) {
            // u runs along the net's columns, v along its rows.
            glMap2f(GL_MAP2_VERTEX_3, 0.0f, 1.0f, 3, 4, 0.0f, 1.0f, 12, 4, nets.nets[n]);
            if (n == 0)
                glMapGrid2f(grid, 0.0f, 1.0f, grid, 0.0f, 1.0f);
            glEvalMesh2(mode, 0, grid, 0, grid);
        }
    }
    glPopMatrix();
    glPopAttrib();
    restoreMap(savedVertices);
    restoreMap(savedTexCoords);
}

void drawTeapot(double scale)
{
    drawTeapotMesh(10, scale, GL_LINE);
}

} // namespace fixed_function
