// Tests of the menu's placement: its size in the bitmap font and its moves to fit the picture.
#include <gtest/gtest.h>

#include "casename.h"
#include "config/options.h"
#include "geometry/projection.h"
#include "input/menuplacement.h"

namespace {

WandProjection defaultWall() {
    WandProjection projection;
    HostOptions options;
    projection.fovy = options.fovy;
    projection.distance = options.wandDistance;
    projection.pixels = options.size;
    return projection;
}

// The focal length of the default wall in pixels: 300 / tan(22.5°).
const double focal = 724.264069;

QStringList entries(int n) {
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("entry %1").arg(i);
    return names;
}

} // namespace

// The labels are measured in the scene's bitmap font, character by character.
TEST(MenuPlacement, MeasuresLabelsInTheBitmapFont) {
    EXPECT_EQ(MenuPlacement::labelWidth("forward"), 7 + 12 + 8 + 17 + 11 + 8 + 12);
    EXPECT_EQ(MenuPlacement::labelWidth(""), 0);
    EXPECT_EQ(MenuPlacement::labelWidth("W W"), 23 + 6 + 23);
}

// A wand straight ahead at 4: the entries lie 6 in front of the eye, the one entry from the
// middle of the picture 1.5 to the right and 0.4 up; a label wider than its entry widens it.
TEST(MenuPlacement, ExtentFollowsTheEntriesAndTheirLabels) {
    const MenuPlacement placement(defaultWall());
    const float wand[3] = {0, 0, -4};
    const QRectF one = placement.extent(wand, {"forward"});
    EXPECT_NEAR(one.left(), 400, 1e-3);
    EXPECT_NEAR(one.right(), 400 + focal * 1.5 / 6, 1e-3);
    EXPECT_NEAR(one.top(), 300 - focal * 0.4 / 6, 1e-3);
    EXPECT_NEAR(one.bottom(), 300, 1e-3);
    // Three entries: 1.4 + 0.4 high.
    EXPECT_NEAR(placement.extent(wand, entries(3)).height(), focal * 1.8 / 6, 1e-3);

    const QString wide = "Return to the harbour at once";
    const QRectF labelled = placement.extent(wand, {wide});
    EXPECT_NEAR(labelled.right(), 400 + focal * 0.1 / 5.9 + MenuPlacement::labelWidth(wide), 1e-3);
    EXPECT_TRUE(placement.extent(wand, {}).isEmpty());
}

// The size on screen goes with 1 / (wand distance + 2); at the default distance a menu of six
// entries fits the default window.
TEST(MenuPlacement, SixEntriesFitTheDefaultWindow) {
    const WandProjection wall = defaultWall();
    const MenuPlacement placement(wall);
    const float wand[3] = {0, 0, float(-wall.distance)};
    const QRectF six = placement.extent(wand, entries(6));
    EXPECT_LT(six.height(), wall.pixels.height() - 2 * MenuPlacement::margin);
    const float nearer[3] = {0, 0, -2};
    EXPECT_NEAR(placement.extent(nearer, entries(6)).height(), six.height() * 6 / 4, 1e-3);
}

struct FitCase {
    const char* name;
    double x, y; // the wand's pixel
};

class MenuFit : public ::testing::TestWithParam<FitCase> {};

// Opened at the pixel, the menu is moved at the wand's depth until all of it lies inside,
// the margin from the edges; one that fits stays where it is.
TEST_P(MenuFit, MovesTheWandUntilTheMenuFits) {
    const FitCase& c = GetParam();
    const WandProjection wall = defaultWall();
    const MenuPlacement placement(wall);
    const QStringList names{"Start simulation", "Stop simulation", "Return to harbour"};
    float wand[3];
    wall.eyeForPixel(c.x, c.y, wand);
    float fitted[3];
    const bool moved = placement.fit(wand, names, fitted);
    const QRectF rect = placement.extent(fitted, names);
    const QRectF inside(MenuPlacement::margin, MenuPlacement::margin,
                        800 - 2 * MenuPlacement::margin, 600 - 2 * MenuPlacement::margin);
    EXPECT_TRUE(inside.contains(rect))
        << rect.left() << "," << rect.top() << " " << rect.right() << "," << rect.bottom();
    EXPECT_EQ(fitted[2], wand[2]);
    EXPECT_EQ(moved, !inside.contains(placement.extent(wand, names)));
    if (!moved) {
        EXPECT_EQ(fitted[0], wand[0]);
        EXPECT_EQ(fitted[1], wand[1]);
        return;
    }
    // The nearest place: an edge that was crossed is now at most a pixel inside the margin.
    const QRectF before = placement.extent(wand, names);
    if (before.right() > inside.right()) {
        EXPECT_NEAR(rect.right(), inside.right(), 1.0);
    }
    if (before.top() < inside.top()) {
        EXPECT_NEAR(rect.top(), inside.top(), 1.0);
    }
    if (before.left() < inside.left()) {
        EXPECT_NEAR(rect.left(), inside.left(), 1.0);
    }
    if (before.bottom() > inside.bottom()) {
        EXPECT_NEAR(rect.bottom(), inside.bottom(), 1.0);
    }
}

// clang-format off
const FitCase fitCases[] = {
    {"Middle", 400, 300},
    {"Left", 0, 300},
    {"Right", 799, 300},
    {"Top", 400, 0},
    {"Bottom", 400, 599},
    {"TopLeft", 0, 0},
    {"TopRight", 799, 0},
    {"BottomLeft", 0, 599},
    {"BottomRight", 799, 599},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Edges, MenuFit, ::testing::ValuesIn(fitCases), CaseName());

// A menu taller than the picture shows its top entries: its top goes to the margin, and it
// keeps its place across, where it fits.
TEST(MenuPlacement, AMenuTallerThanThePictureGoesToTheTopLeft) {
    const MenuPlacement placement(defaultWall());
    const float wand[3] = {0.5f, -0.5f, -4};
    float fitted[3];
    EXPECT_TRUE(placement.fit(wand, entries(20), fitted));
    const QRectF rect = placement.extent(fitted, entries(20));
    EXPECT_NEAR(rect.top(), MenuPlacement::margin, 1.0);
    EXPECT_EQ(fitted[0], wand[0]);
}
