// Fuzz target: screen layout documents read as --screens reads them; what is read is seen
// from its head as the host sees it: each screen's frustum, the screen a point lies behind,
// and the point under a pixel.
#include <cmath>

#include "config/screenlayout.h"
#include "fuzzsupport.h"
#include "geometry/offaxis.h"
#include "input/viewer.h"

namespace {

void stop(const char* why) {
    fuzzsupport::fail("fuzz_layout", why);
}

// A name read is part of a file name as it is.
void expectFileNamePart(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) ||
        name.toUcs4().size() > maxScreenNameLength)
        stop("a screen name that is no part of a file name was read");
    for (uint c : name.toUcs4())
        if (QChar::category(c) == QChar::Other_Control)
            stop("a screen name with a control character was read");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScreenLayout layout;
    QString error;
    if (!parseScreenLayout("layout.json", fuzzsupport::bytes(data, size), QSize(64, 48), &layout,
                           &error)) {
        if (!error.startsWith(QLatin1String("layout.json: ")))
            stop("a refusal that does not name the file");
        return 0;
    }
    if (layout.screens.isEmpty() || layout.screens.size() > maxLayoutScreens)
        stop("a layout without screens, or with too many, was read");
    const Viewer viewer(layout);
    const Eyes eyes = viewer.eyes();
    for (int screen = 0; screen < layout.screens.size(); ++screen) {
        expectFileNamePart(layout.screens[screen].name);
        const ScreenCorners corners = layout.eyeCorners(screen);
        double matrix[16];
        offAxisMatrix(corners, eyes.centre, 0.1, 1000, matrix);
        double middle[3];
        screenPoint(corners, 0.5, 0.5, middle);
        const float point[3] = {float(middle[0]), float(middle[1]), float(middle[2])};
        (void)viewer.screenMetBy(point);
        float wand[3];
        viewer.wandForPixel(screen, 3, 5, layout.screens[screen].size, 2, wand);
    }
    return 0;
}
