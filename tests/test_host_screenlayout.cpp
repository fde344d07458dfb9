// Tests of screens in-process: the off-axis matrix, layout files, the viewer's eyes and wand.
#include <QSize>
#include <cmath>
#include <gtest/gtest.h>

#include "casename.h"
#include "config/screenlayout.h"
#include "geometry/offaxis.h"
#include "input/input.h"
#include "input/viewer.h"
#include "inputlog.h"

namespace {

const double pi = 3.141592653589793;

// The matrix's image of a point, divided by w: normalised device coordinates.
void project(const double m[16], const double p[3], double ndc[3]) {
    double clip[4];
    for (int row = 0; row < 4; ++row)
        clip[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    for (int i = 0; i < 3; ++i)
        ndc[i] = clip[i] / clip[3];
}

ScreenCorners corners(std::initializer_list<double> ll, std::initializer_list<double> lr,
                      std::initializer_list<double> ul) {
    ScreenCorners c;
    std::copy(ll.begin(), ll.end(), c.lowerLeft);
    std::copy(lr.begin(), lr.end(), c.lowerRight);
    std::copy(ul.begin(), ul.end(), c.upperLeft);
    return c;
}

} // namespace

// A screen straight ahead, centred on the eye, is the symmetric perspective, entry for entry.
TEST(OffAxis, TheCentredScreenIsTheSymmetricPerspective) {
    const double fovy = 34.5, aspect = 400.0 / 300.0, zNear = 0.1, zFar = 20000.0;
    const double eye[3] = {0, 0, 0};
    double m[16];
    offAxisMatrix(wallCorners(fovy, aspect, 0), eye, zNear, zFar, m);
    // The symmetric perspective's matrix, column by column.
    const double half = fovy / 2 * pi / 180;
    const double f = std::cos(half) / std::sin(half);
    const double expected[16] = {f / aspect,
                                 0,
                                 0,
                                 0,
                                 0,
                                 f,
                                 0,
                                 0,
                                 0,
                                 0,
                                 (zFar + zNear) / (zNear - zFar),
                                 -1,
                                 0,
                                 0,
                                 2 * zFar * zNear / (zNear - zFar),
                                 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-12) << "entry " << i;
}

// A wall turned by a heading is the symmetric perspective turned by the heading the other
// way about the vertical axis.
TEST(OffAxis, ATurnedWallIsThePerspectiveTurned) {
    const double eye[3] = {0, 0, 0};
    double straight[16], turned[16];
    offAxisMatrix(wallCorners(60, 1.5, 0), eye, 0.1, 100, straight);
    offAxisMatrix(wallCorners(60, 1.5, 30), eye, 0.1, 100, turned);
    const double a = -30 * pi / 180;
    // glRotate(-30, 0, 1, 0) column by column.
    const double rotation[16] = {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0,
                                 std::sin(a), 0, std::cos(a),  0, 0, 0, 0, 1};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += straight[k * 4 + row] * rotation[column * 4 + k];
            EXPECT_NEAR(turned[column * 4 + row], sum, 1e-12) << row << "," << column;
        }
}

struct EyeCase {
    const char* name;
    ScreenCorners screen;
    double eye[3];
};

// clang-format off
const EyeCase eyeCases[] = {
    {"FrontScreenEyeOffCentre", corners({-1.5, -1, -2}, {1.5, -1, -2}, {-1.5, 1, -2}), {0.4, -0.3, 0.2}},
    {"FloorSeenFromAbove", corners({-1.5, -1.5, 1.5}, {1.5, -1.5, 1.5}, {-1.5, -1.5, -1.5}), {0.2, 0.3, -0.1}},
    {"RightWallSeenFromTheLeft", corners({1.5, -1.5, -1.5}, {1.5, -1.5, 1.5}, {1.5, 1.5, -1.5}), {-0.7, 0.1, 0.5}},
    {"TiltedScreen", corners({-1, -1, -2}, {1, -1, -2}, {-1, 0.5, -3}), {0.1, 0.2, 0.3}},
};
// clang-format on

class OffAxisEye : public ::testing::TestWithParam<EyeCase> {};

// Whatever the eye and the screen, the screen's corners fill the view exactly, and the screen
// lies between the near and far planes at the depth its distance from the eye gives.
TEST_P(OffAxisEye, TheScreensCornersAreTheViewsCorners) {
    const EyeCase& c = GetParam();
    const double zNear = 0.1, zFar = 100;
    double m[16];
    offAxisMatrix(c.screen, c.eye, zNear, zFar, m);
    double upperRight[3];
    for (int i = 0; i < 3; ++i)
        upperRight[i] = c.screen.lowerRight[i] + c.screen.upperLeft[i] - c.screen.lowerLeft[i];
    const double* points[4] = {c.screen.lowerLeft, c.screen.lowerRight, c.screen.upperLeft,
                               upperRight};
    const double expected[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        double ndc[3];
        project(m, points[k], ndc);
        EXPECT_NEAR(ndc[0], expected[k][0], 1e-12) << "corner " << k;
        EXPECT_NEAR(ndc[1], expected[k][1], 1e-12) << "corner " << k;
        EXPECT_GT(ndc[2], -1) << "corner " << k;
        EXPECT_LT(ndc[2], 1) << "corner " << k;
    }
    // The eye itself is the centre of projection: a point just beyond it along any line
    // through the screen's centre lands on the screen's centre.
    double centre[3], near[3];
    for (int i = 0; i < 3; ++i) {
        centre[i] = (c.screen.lowerRight[i] + c.screen.upperLeft[i]) / 2;
        near[i] = c.eye[i] + (centre[i] - c.eye[i]) * 0.5;
    }
    double ndcCentre[3], ndcNear[3];
    project(m, centre, ndcCentre);
    project(m, near, ndcNear);
    EXPECT_NEAR(ndcNear[0], ndcCentre[0], 1e-12);
    EXPECT_NEAR(ndcNear[1], ndcCentre[1], 1e-12);
    EXPECT_LT(ndcNear[2], ndcCentre[2]) << "nearer points are in front";
}

INSTANTIATE_TEST_SUITE_P(Screens, OffAxisEye, ::testing::ValuesIn(eyeCases), CaseName());

// The line from an eye through a point meets the screen it points through, in the right place,
// and misses a screen behind the eye or beside the line.
TEST(OffAxis, TheLineFromTheEyeMeetsTheScreenItPointsThrough) {
    const ScreenCorners front = corners({-1, -1, -1}, {1, -1, -1}, {-1, 1, -1});
    const double eye[3] = {0, 0, 0};
    const double ahead[3] = {0.5, 0.25, -0.5}, behind[3] = {0, 0, 1}, aside[3] = {3, 0, -1};
    double u = 0, v = 0;
    ASSERT_TRUE(lineMeetsScreen(front, eye, ahead, &u, &v));
    EXPECT_DOUBLE_EQ(u, 1.0);
    EXPECT_DOUBLE_EQ(v, 0.75);
    EXPECT_FALSE(lineMeetsScreen(front, eye, behind, &u, &v));
    EXPECT_FALSE(lineMeetsScreen(front, eye, aside, &u, &v));
}

struct BadLayout {
    const char* name;
    const char* document;
    const char* message;
};

#define SCREEN_AT(rest)                                                                            \
    "{\"name\": \"front\", \"lower_left\": [-1, -1, -1], \"lower_right\": [1, -1, -1], "           \
    "\"upper_left\": [-1, 1, -1]" rest "}"

// 65 characters, 13 times "wall-".
#define NAME_OF_65 "wall-wall-wall-wall-wall-wall-wall-wall-wall-wall-wall-wall-wall-"

// clang-format off
const BadLayout badLayouts[] = {
    {"NotJson", "{\"screens\": [", "layout.json: not a JSON document"},
    {"NestedTooDeep", "{\"screens\": [" SCREEN_AT("") "], \"origin\": [[[[[[[[1]]]]]]]]}", "layout.json: not a layout: arrays and objects nested deeper than 8 levels at byte 133"},
    {"NestedToTheLimit", "{\"screens\": [" SCREEN_AT("") "], \"origin\": [[[[[[[1]]]]]]]}", "layout.json: origin: needs an array of 3 numbers"},
    {"NotAnObject", "[1, 2]", "layout.json: the layout needs to be a JSON object"},
    {"NoScreens", "{\"stereo\": \"none\"}", "layout.json: screens: missing: a layout needs at least one screen"},
    {"EmptyScreens", "{\"screens\": []}", "layout.json: screens: needs an array of 1 to 16 screens"},
    {"UnknownTopKey", "{\"screen\": [], \"screens\": [" SCREEN_AT("") "]}", "layout.json: screen: unknown key (known here: units_per_metre, origin, eye_separation, head, head_turn, screens, stereo, tracker)"},
    {"UnknownScreenKey", "{\"screens\": [" SCREEN_AT(", \"colour\": 1") "]}", "layout.json: screens[0].colour: unknown key (known here: name, lower_left, lower_right, upper_left, size, position, rank)"},
    {"MissingCorner", "{\"screens\": [" SCREEN_AT("") ", {\"name\": \"b\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0]}]}", "layout.json: screens[1].upper_left: missing corner: every screen needs lower_left, lower_right and upper_left"},
    {"CornerOfTwoNumbers", "{\"screens\": [{\"name\": \"a\", \"lower_left\": [0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].lower_left: needs an array of 3 numbers"},
    {"CornerWithText", "{\"screens\": [{\"name\": \"a\", \"lower_left\": [0, \"0\", 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].lower_left[1]: needs a number"},
    {"NotARightAngle", "{\"screens\": [{\"name\": \"a\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0.1, 1, 0]}]}", "layout.json: screens[0].upper_left: the corners are not at a right angle at lower_left: 5.71 degrees off, 0.1 at most"},
    {"NoWidth", "{\"screens\": [{\"name\": \"a\", \"lower_left\": [0, 0, 0], \"lower_right\": [0, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].lower_right: lies on lower_left: the screen has no width"},
    {"SizeTooLarge", "{\"screens\": [" SCREEN_AT(", \"size\": [800, 20000]") "]}", "layout.json: screens[0].size[1]: 20000 is out of range: it needs 1 to 16384"},
    {"SizeZero", "{\"screens\": [" SCREEN_AT(", \"size\": [0, 600]") "]}", "layout.json: screens[0].size[0]: 0 is out of range: it needs 1 to 16384"},
    {"SizeFractional", "{\"screens\": [" SCREEN_AT(", \"size\": [800.5, 600]") "]}", "layout.json: screens[0].size[0]: needs a whole number"},
    {"SizeOfOneNumber", "{\"screens\": [" SCREEN_AT(", \"size\": [800]") "]}", "layout.json: screens[0].size: needs [width, height] in pixels"},
    {"DuplicateNames", "{\"screens\": [" SCREEN_AT("") ", " SCREEN_AT("") "]}", "layout.json: screens[1].name: \"front\" is the name of an earlier screen: names must differ"},
    {"NoName", "{\"screens\": [{\"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].name: missing: every screen needs a name"},
    {"NameNotAString", "{\"screens\": [{\"name\": 3, \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].name: needs a string that is not empty"},
    {"NameWithASlash", "{\"screens\": [{\"name\": \"walls/front\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].name: holds \"/\": a screen's name becomes part of file names"},
    {"NameGoingUp", "{\"screens\": [" SCREEN_AT("") ", {\"name\": \"..\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[1].name: holds \"..\": a screen's name becomes part of file names"},
    {"NameWithTwoDots", "{\"screens\": [{\"name\": \"front..png\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].name: holds \"..\""},
    {"NameWithNul", "{\"screens\": [{\"name\": \"a\\u0000.png\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].name: holds the control character U+0000 at character 2: a screen's name becomes part of file names"},
    {"NameWithEscape", "{\"screens\": [{\"name\": \"\\u001b[2J\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].name: holds the control character U+001b at character 1"},
    {"NameWithCarriageReturn", "{\"screens\": [{\"name\": \"front\\r\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].name: holds the control character U+000d at character 6"},
    {"NameWithAC1Control", "{\"screens\": [{\"name\": \"a\\u009bb\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].name: holds the control character U+009b at character 2"},
    {"NameTooLong", "{\"screens\": [{\"name\": \"" NAME_OF_65 "\", \"lower_left\": [0, 0, 0], \"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}", "layout.json: screens[0].name: has 65 characters, 64 at most"},
    {"UnknownStereo", "{\"stereo\": \"interlaced\", \"screens\": [" SCREEN_AT("") "]}", "layout.json: stereo: needs one of none, quad, side-by-side, top-bottom, anaglyph"},
    {"NegativeUnits", "{\"units_per_metre\": -2, \"screens\": [" SCREEN_AT("") "]}", "layout.json: units_per_metre: -2 is out of range: it needs 1e-09 to 1e+09"},
    {"SeparationAsText", "{\"eye_separation\": \"6.5cm\", \"screens\": [" SCREEN_AT("") "]}", "layout.json: eye_separation: needs a number"},
    {"HeadOfTwoNumbers", "{\"head\": [0, 1], \"screens\": [" SCREEN_AT("") "]}", "layout.json: head: needs an array of 3 numbers"},
    {"UnknownTrackerKey", "{\"tracker\": {\"head\": 1}, \"screens\": [" SCREEN_AT("") "]}", "layout.json: tracker.head: unknown key (known here: head_body, wand_flystick, buttons)"},
    {"TrackerBodyNegative", "{\"tracker\": {\"head_body\": -1}, \"screens\": [" SCREEN_AT("") "]}", "layout.json: tracker.head_body: -1 is out of range: it needs 0 to 1000000"},
    {"TrackerButtonNotANumber", "{\"tracker\": {\"buttons\": {\"trigger\": \"button3\"}}, \"screens\": [" SCREEN_AT("") "]}", "layout.json: tracker.buttons.\"trigger\": needs a button number from 0 to 31"},
    {"TrackerButtonWithoutName", "{\"tracker\": {\"buttons\": {\"0\": 3}}, \"screens\": [" SCREEN_AT("") "]}", "layout.json: tracker.buttons.\"0\": needs the scene's button name"},
};
// clang-format on

class BadScreenLayout : public ::testing::TestWithParam<BadLayout> {};

TEST_P(BadScreenLayout, IsRefusedWithTheFieldItsPathAndTheReason) {
    const BadLayout& c = GetParam();
    ScreenLayout layout;
    layout.eyeSeparation = 0.5;
    QString error;
    EXPECT_FALSE(parseScreenLayout("layout.json", c.document, QSize(800, 600), &layout, &error));
    EXPECT_TRUE(error.startsWith(c.message)) << qPrintable(error);
    EXPECT_EQ(layout.eyeSeparation, 0.5) << "a refused layout leaves the layout as it was";
}

INSTANTIATE_TEST_SUITE_P(Screens, BadScreenLayout, ::testing::ValuesIn(badLayouts), CaseName());

// Every key read, and the defaults of those left out: sizes from the default, positions side
// by side, the tracker's default buttons.
TEST(ScreenLayoutFile, ReadsEveryKeyAndFillsTheDefaults) {
    const char* document = R"({
        "units_per_metre": 10, "origin": [0, 1.5, 0], "eye_separation": 0.07,
        "head": [0.1, 1.6, 0.2], "head_turn": [90, 0, 0], "stereo": "side-by-side",
        "tracker": {"head_body": 4, "wand_flystick": 2},
        "screens": [
            {"name": "left", "lower_left": [-1, 0, 1], "lower_right": [-1, 0, -1],
             "upper_left": [-1, 2, 1], "size": [300, 200]},
            {"name": "front", "lower_left": [-1, 0, -1], "lower_right": [1, 0, -1],
             "upper_left": [-1, 2, -1]},
            {"name": "right", "lower_left": [1, 0, -1], "lower_right": [1, 0, 1],
             "upper_left": [1, 2, -1], "position": [50, 700]}]})";
    ScreenLayout layout;
    QString error;
    ASSERT_TRUE(parseScreenLayout("l.json", document, QSize(640, 480), &layout, &error))
        << qPrintable(error);
    EXPECT_EQ(layout.unitsPerMetre, 10);
    EXPECT_EQ(layout.eyeSeparation, 0.07);
    EXPECT_EQ(layout.stereo, StereoMode::SideBySide);
    EXPECT_TRUE(layout.namedFiles);
    ASSERT_EQ(layout.screens.size(), 3);
    EXPECT_EQ(layout.screens[0].size, QSize(300, 200));
    EXPECT_EQ(layout.screens[1].size, QSize(640, 480));
    // Side by side after the stereo surfaces of the screens before, twice as wide.
    EXPECT_EQ(layout.screens[0].position, QPoint(0, 0));
    EXPECT_EQ(layout.screens[1].position, QPoint(600, 0));
    EXPECT_EQ(layout.screens[2].position, QPoint(50, 700));
    EXPECT_EQ(layout.tracker.headBody, 4);
    EXPECT_EQ(layout.tracker.wandFlystick, 2);
    EXPECT_EQ(layout.tracker.buttons, TrackerBinding().buttons);
    // Tracker space into eye coordinates: less the origin, times the units.
    const ScreenCorners front = layout.eyeCorners(1);
    EXPECT_DOUBLE_EQ(front.lowerLeft[0], -10);
    EXPECT_DOUBLE_EQ(front.lowerLeft[1], -15);
    EXPECT_DOUBLE_EQ(front.upperLeft[1], 5);
    EXPECT_DOUBLE_EQ(front.lowerRight[2], -10);
    // The head turned left by 90 degrees: its right axis points forward, along -z.
    const Eyes eyes = Viewer(layout).eyes();
    const double expectedCentre[3] = {1, 1, 2};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(eyes.centre[i], expectedCentre[i], 1e-12) << i;
    EXPECT_NEAR(eyes.left[2] - eyes.centre[2], 0.35, 1e-12);
    EXPECT_NEAR(eyes.right[2] - eyes.centre[2], -0.35, 1e-12);
    EXPECT_NEAR(eyes.left[0], eyes.right[0], 1e-12);
}

TEST(ScreenLayoutFile, TheButtonsMapReplacesTheDefault) {
    const char* document = R"({"tracker": {"buttons": {"2": "button2", "0": "button1"}},
        "screens": [{"name": "a", "lower_left": [0, 0, 0], "lower_right": [1, 0, 0],
                     "upper_left": [0, 1, 0]}]})";
    ScreenLayout layout;
    QString error;
    ASSERT_TRUE(parseScreenLayout("l.json", document, QSize(640, 480), &layout, &error))
        << qPrintable(error);
    const QMap<int, QString> expected{{0, "button1"}, {2, "button2"}};
    EXPECT_EQ(layout.tracker.buttons, expected);
}

// Names up to the limit, in any script, with dots and spaces, are file names as they are.
TEST(ScreenLayoutFile, NamesUpToTheLimitAreKept) {
    const QString longest = QString(64, QChar(0x58F0)); // 64 characters of three bytes each
    const QString names[] = {longest, QStringLiteral("Nordwand 2.b"), QStringLiteral(".front"),
                             QString::fromUcs4(U"\U0001F3A5 cam")};
    for (const QString& name : names) {
        const QByteArray document =
            QStringLiteral("{\"screens\": [{\"name\": \"%1\", \"lower_left\": [0, 0, 0], "
                           "\"lower_right\": [1, 0, 0], \"upper_left\": [0, 1, 0]}]}")
                .arg(name)
                .toUtf8();
        ScreenLayout layout;
        QString error;
        ASSERT_TRUE(parseScreenLayout("l.json", document, QSize(640, 480), &layout, &error))
            << qPrintable(error);
        EXPECT_EQ(layout.screens[0].name, name);
    }
}

// A screen 200 times taller than wide whose corners miss the right angle by 0.03 degrees,
// inside the tolerance: it is squared when read, so that the point a line from the eye meets
// (found by projection onto each edge) is the point taken along the edges, everywhere on it.
TEST(ScreenLayoutFile, AShearedScreenIsSquaredSoThatItsPointsAgree) {
    const double width = 0.01, height = 2, off = 0.03 * pi / 180;
    const QByteArray document =
        QStringLiteral("{\"screens\": [{\"name\": \"tall\", \"lower_left\": [0, 0, -1], "
                       "\"lower_right\": [%1, 0, -1], \"upper_left\": [%2, %3, -1]}]}")
            .arg(width, 0, 'g', 17)
            .arg(height * std::sin(off), 0, 'g', 17)
            .arg(height * std::cos(off), 0, 'g', 17)
            .toUtf8();
    ScreenLayout layout;
    QString error;
    ASSERT_TRUE(parseScreenLayout("l.json", document, QSize(10, 2000), &layout, &error))
        << qPrintable(error);
    const ScreenCorners screen = layout.eyeCorners(0);
    // upper_left turned about lower_left to the right angle in the screen's plane, at the
    // height given.
    EXPECT_NEAR(screen.upperLeft[0], 0, 1e-15);
    EXPECT_NEAR(screen.upperLeft[1], height, 1e-12);
    EXPECT_EQ(screen.upperLeft[2], -1);
    const double eye[3] = {0.003, 1.2, 0};
    for (double u : {0.0, 0.1, 0.5, 0.9, 1.0})
        for (double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            double point[3], foundU = -1, foundV = -1;
            screenPoint(screen, u, v, point);
            ASSERT_TRUE(lineMeetsScreen(screen, eye, point, &foundU, &foundV)) << u << "," << v;
            EXPECT_NEAR(foundU, u, 1e-9) << u << "," << v;
            EXPECT_NEAR(foundV, v, 1e-9) << u << "," << v;
        }
}

struct ExampleLayout {
    const char* name;
    const char* file;
    int screens;
    StereoMode stereo;
};

// clang-format off
const ExampleLayout exampleLayouts[] = {
    {"DesktopWithHeadTracking", "desktop-head-tracking.json", 1, StereoMode::None},
    {"CaveWithAFloor", "cave.json", 4, StereoMode::None},
    {"StereoPowerWall", "powerwall-stereo.json", 1, StereoMode::SideBySide},
};
// clang-format on

class ExampleScreenLayout : public ::testing::TestWithParam<ExampleLayout> {};

// The documented examples are layouts the host takes, with the head in front of the screens.
TEST_P(ExampleScreenLayout, IsReadAndSeesEveryScreenFromTheFront) {
    const ExampleLayout& c = GetParam();
    ScreenLayout layout;
    QString error;
    ASSERT_TRUE(
        loadScreenLayout(QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples/screens/%1").arg(c.file),
                         QSize(800, 600), &layout, &error))
        << qPrintable(error);
    ASSERT_EQ(layout.screens.size(), c.screens);
    EXPECT_EQ(layout.stereo, c.stereo);
    const Viewer viewer(layout);
    for (int screen = 0; screen < c.screens; ++screen) {
        // The line from the eye through the screen's middle meets that screen.
        const ScreenCorners at = layout.eyeCorners(screen);
        double middle[3];
        screenPoint(at, 0.5, 0.5, middle);
        const float through[3] = {float(middle[0]), float(middle[1]), float(middle[2])};
        EXPECT_EQ(viewer.screenMetBy(through), screen) << screen;
        // The eye is on the screen's front side, where right and up turn to the viewer.
        double across[3], up[3], toEye[3];
        for (int i = 0; i < 3; ++i) {
            across[i] = at.lowerRight[i] - at.lowerLeft[i];
            up[i] = at.upperLeft[i] - at.lowerLeft[i];
            toEye[i] = viewer.eyes().centre[i] - at.lowerLeft[i];
        }
        const double normal[3] = {across[1] * up[2] - across[2] * up[1],
                                  across[2] * up[0] - across[0] * up[2],
                                  across[0] * up[1] - across[1] * up[0]};
        EXPECT_GT(normal[0] * toEye[0] + normal[1] * toEye[1] + normal[2] * toEye[2], 0) << screen;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ExampleScreenLayout, ::testing::ValuesIn(exampleLayouts),
                         CaseName());

// A three-wall cave seen from its middle: a point finds the wall it is seen through, the
// nearest where two could be, and none behind the open back.
TEST(ViewerScreens, ThePointFindsTheScreenTheLineFromTheEyeMeets) {
    ScreenLayout layout;
    layout.screens = {{"left", corners({-1, -1, 1}, {-1, -1, -1}, {-1, 1, 1}), {100, 100}, {}},
                      {"front", corners({-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}), {100, 100}, {}},
                      {"right", corners({1, -1, -1}, {1, -1, 1}, {1, 1, -1}), {100, 100}, {}}};
    const Viewer viewer(layout);
    const float ahead[3] = {0.1f, 0.2f, -3}, right[3] = {5, 0, -1}, left[3] = {-0.5f, 0, 0.2f};
    const float back[3] = {0, 0, 4};
    EXPECT_EQ(viewer.screenMetBy(ahead), 1);
    EXPECT_EQ(viewer.screenMetBy(right), 2);
    EXPECT_EQ(viewer.screenMetBy(left), 0);
    EXPECT_EQ(viewer.screenMetBy(back), -1);
    // From near the left front corner the same point is seen through the right wall.
    HeadPose moved;
    moved.position[0] = -0.9;
    moved.position[2] = -0.9;
    Viewer fromTheCorner(layout);
    fromTheCorner.setHead(moved);
    const float nearFront[3] = {0.5f, 0, -0.95f};
    EXPECT_EQ(viewer.screenMetBy(nearFront), 1);
    EXPECT_EQ(fromTheCorner.screenMetBy(nearFront), 2);
}

// A pixel's wand lies on the line from the eye through the pixel's centre on the screen, at
// the wand distance along the screen's normal; either half of a side-by-side surface is the
// whole screen.
TEST(ViewerScreens, APixelPutsTheWandOnTheLineThroughItsPoint) {
    ScreenLayout layout;
    layout.stereo = StereoMode::SideBySide;
    layout.head.position[0] = 0.5;
    layout.screens = {{"right", corners({1, -1, -1}, {1, -1, 1}, {1, 1, -1}), {100, 50}, {}}};
    const Viewer viewer(layout);
    const QSize surface(200, 50);
    float wand[3], again[3];
    // The pixel at (74.5, 12), to the right and up of the middle: u = 0.75, v = 0.75.
    viewer.wandForPixel(0, 74.5, 12, surface, 2, wand);
    viewer.wandForPixel(0, 174.5, 12, surface, 2, again);
    // The point on the screen is (1, 0.5, 0.5); from the eye 0.5 along the normal (-x).
    EXPECT_FLOAT_EQ(wand[0], 2.5f);
    EXPECT_FLOAT_EQ(wand[1], 2.0f);
    EXPECT_FLOAT_EQ(wand[2], 2.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(wand[i], again[i]) << i;
}

// A tracker's reading moves the head and the wand (tracker space into eye coordinates) and
// holds the buttons that the binding names; a pose that is not valid changes nothing.
TEST(ViewerScreens, ATrackedReadingMovesTheHeadAndTheWandAndHoldsTheButtons) {
    InputLog scene;
    SceneInput input{&scene, WandProjection{}};
    ScreenLayout layout;
    layout.unitsPerMetre = 100;
    layout.origin[1] = 1.2;
    layout.screens = {{"front", corners({-1, 0, -1}, {1, 0, -1}, {-1, 2, -1}), {100, 100}, {}}};
    input.setViewer(Viewer(layout), false);
    TrackedInput reading;
    reading.head.valid = true;
    reading.head.position[0] = 0.25;
    reading.head.position[1] = 1.7;
    reading.wand.valid = true;
    reading.wand.position[2] = -0.5;
    reading.wand.position[1] = 1.2;
    reading.hasButtons = true;
    reading.buttons = 0x5; // 0 and 2
    TrackerBinding binding;
    binding.buttons = {{0, "button3"}, {1, "button1"}, {2, "button2"}};
    input.applyTracked(reading, binding);
    input.deliver();
    const Eyes eyes = input.viewer().eyes();
    EXPECT_DOUBLE_EQ(eyes.centre[0], 25);
    EXPECT_DOUBLE_EQ(eyes.centre[1], 50);
    EXPECT_FLOAT_EQ(input.wand()[1], 0);
    EXPECT_FLOAT_EQ(input.wand()[2], -50);
    EXPECT_FALSE(input.wandFromPixel());
    QStringList calls = scene.take();
    EXPECT_TRUE(calls.contains("button3 down")) << qPrintable(calls.join('\n'));
    EXPECT_TRUE(calls.contains("button2 down")) << qPrintable(calls.join('\n'));
    EXPECT_FALSE(calls.contains("button1 down")) << qPrintable(calls.join('\n'));

    // No head, no wand, button 1 only: the head and wand stay, button3 and button2 go up.
    TrackedInput next;
    next.hasButtons = true;
    next.buttons = 0x2;
    input.applyTracked(next, binding);
    input.deliver();
    EXPECT_DOUBLE_EQ(input.viewer().eyes().centre[0], 25);
    EXPECT_FLOAT_EQ(input.wand()[2], -50);
    calls = scene.take();
    EXPECT_TRUE(calls.contains("button3 up")) << qPrintable(calls.join('\n'));
    EXPECT_TRUE(calls.contains("button2 up")) << qPrintable(calls.join('\n'));
    EXPECT_TRUE(calls.contains("button1 down")) << qPrintable(calls.join('\n'));

    // A reading without buttons leaves them held.
    TrackedInput still;
    input.applyTracked(still, binding);
    input.deliver();
    EXPECT_TRUE(scene.take().isEmpty());
}
