// Tests of the objects' labels (--labels) and of finding an object (a script's find line),
// as relations between the host's pictures.
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "hostrun.h"
#include "interaction_stage.h"

namespace {

// How many pixels of two pictures of one size differ by more than tolerance in a channel
// (-1 when they cannot be compared).
int differingPixels(const QImage& a, const QImage& b, int tolerance = 0) {
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            differing += std::abs(qRed(p) - qRed(q)) > tolerance ||
                         std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                         std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return differing;
}

// Three objects ahead with callsigns, one far to the left, seen from the origin.
struct LabelStage : HostStage {
    LabelStage() : HostStage(interaction::definition()) {
        scenario = write("scenario.xml", R"(<?xml version="1.0"?>
<scenario>
<object object_id="near" object_type="vehicle"><translation>-2:0:-10</translation><scale>1:1:1</scale><callsign>ALPHA-ONE</callsign></object>
<object object_id="far" object_type="vehicle"><translation>3:1:-40</translation><scale>1:1:1</scale><callsign>BRAVO</callsign></object>
<object object_id="post" object_type="post"><translation>0:-2:-15</translation><scale>1:1:1</scale><callsign>CHARLIE</callsign></object>
<object object_id="aside" object_type="marker"><translation>-60:0:5</translation><scale>1:1:1</scale><callsign>DELTA</callsign></object>
</scenario>
)");
    }
    // The picture of one frame drawn with these options.
    QImage picture(const QString& name, QStringList more) {
        const HostRun run = runHost(arguments(scenario, more << "--output" << path(name)));
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        return image(name);
    }
    // The picture a script writes, with these options; *run says how the host ended.
    QImage scripted(const QString& name, const QByteArray& script, QStringList more = {},
                    HostRun* ran = nullptr) {
        more << "--script" << write(name + ".script", script + "png " + path(name).toUtf8() + "\n");
        const HostRun run = runHost(arguments(scenario, more));
        if (ran)
            *ran = run;
        else
            EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        return image(name);
    }
    QString scenario;
};

// Labels change the picture; a field's labels differ from the identifiers'; labels of a
// field that no object has draw nothing.
TEST(Labels, ChangeThePictureAndShowTheFieldAsked) {
    LabelStage stage;
    const QImage plain = stage.picture("plain.png", {});
    const QImage ids = stage.picture("ids.png", {"--labels"});
    const QImage callsigns = stage.picture("callsigns.png", {"--labels", "callsign"});
    const QImage equalsForm = stage.picture("equals.png", {"--labels=callsign"});
    const QImage none = stage.picture("none.png", {"--labels", "nosuchfield"});
    // Text of 12 pixels: each label a few hundred pixels.
    EXPECT_GT(differingPixels(plain, ids), 300);
    EXPECT_GT(differingPixels(plain, callsigns), 300);
    EXPECT_GT(differingPixels(ids, callsigns), 300);
    EXPECT_EQ(differingPixels(callsigns, equalsForm), 0);
    EXPECT_EQ(differingPixels(plain, none), 0);
}

// A script switches them; with them off the picture is the plain one.
TEST(Labels, AScriptSwitchesThem) {
    LabelStage stage;
    const QImage plain = stage.picture("plain.png", {});
    const QImage ids = stage.picture("ids.png", {"--labels"});
    EXPECT_EQ(
        differingPixels(stage.scripted("off.png", "labels off\nframe\n", {"--labels"}), plain), 0);
    EXPECT_EQ(differingPixels(stage.scripted("on.png", "labels on\nframe\n"), ids), 0);
}

// A label keeps its pixel size at any distance and follows its object as the view moves:
// after a step back the labels stand elsewhere, and no two labels overlap where the objects
// crowd (the nearer one stays).
TEST(Labels, FollowTheViewAndAreThinnedWhereTheyWouldOverlap) {
    LabelStage stage;
    const QImage ids = stage.picture("ids.png", {"--labels"});
    const QImage back = stage.picture("back.png", {"--labels", "--view", "0,0,30"});
    const QImage backPlain = stage.picture("backplain.png", {"--view", "0,0,30"});
    EXPECT_GT(differingPixels(back, backPlain), 300);
    EXPECT_GT(differingPixels(back, ids), 300);
    // Two objects at one place: one label, as for a single object there.
    LabelStage crowded;
    crowded.scenario = crowded.write("crowded.xml", R"(<?xml version="1.0"?>
<scenario>
<object object_id="one" object_type="post"><translation>0:0:-10</translation><scale>1:1:1</scale><callsign>SAME</callsign></object>
<object object_id="two" object_type="post"><translation>0:0:-10</translation><scale>1:1:1</scale><callsign>SAME</callsign></object>
</scenario>
)");
    const QImage two = crowded.picture("two.png", {"--labels", "callsign"});
    crowded.scenario = crowded.write("single.xml", R"(<?xml version="1.0"?>
<scenario>
<object object_id="one" object_type="post"><translation>0:0:-10</translation><scale>1:1:1</scale><callsign>SAME</callsign></object>
</scenario>
)");
    const QImage one = crowded.picture("one.png", {"--labels", "callsign"});
    EXPECT_EQ(differingPixels(two, one), 0);
}

// The labels follow the view that the scene's own arrow-key flight makes: after flying 38
// units to the right they stand as for a view started there.
TEST(Labels, FollowTheArrowKeysFlight) {
    LabelStage stage;
    const QImage flown = stage.scripted(
        "flown.png", "dt 0.01\nkey Right down\nframes 19\nkey Right up\nframe\n", {"--labels"});
    const QImage there = stage.scripted("there.png", "frame\n", {"--labels", "--view", "38,0,0"});
    const QImage start = stage.scripted("start.png", "frame\n", {"--labels"});
    EXPECT_EQ(differingPixels(flown, there), 0);
    EXPECT_GT(differingPixels(flown, start), 300);
}

// The bounding box of the pixels where two pictures differ, and the largest change of a
// channel there: how strongly the label stands out.
struct LabelPixels {
    QRect box;
    int strongest = 0;
};
LabelPixels labelPixels(const QImage& plain, const QImage& labelled) {
    LabelPixels found;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != labelled.pixel(x, y)) {
                found.box |= QRect(x, y, 1, 1);
                const QRgb p = plain.pixel(x, y), q = labelled.pixel(x, y);
                found.strongest =
                    std::max({found.strongest, std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            }
    return found;
}

// A label is as large at 20 units as at 40, and as strong; at 400 units it is as large, but
// faded to less than half.
TEST(Labels, KeepTheirSizeAndFadeFarAway) {
    LabelStage stage;
    LabelPixels at[3];
    const char* distances[] = {"-20", "-40", "-400"};
    for (int i = 0; i < 3; ++i) {
        stage.scenario =
            stage.write(QStringLiteral("at%1.xml").arg(i), QStringLiteral(R"(<?xml version="1.0"?>
<scenario><object object_id="ONE" object_type="post"><translation>0:-1:%1</translation><scale>1:1:1</scale></object></scenario>
)")
                                                               .arg(distances[i])
                                                               .toUtf8());
        at[i] = labelPixels(stage.picture(QStringLiteral("p%1.png").arg(i), {}),
                            stage.picture(QStringLiteral("l%1.png").arg(i), {"--labels"}));
        ASSERT_FALSE(at[i].box.isEmpty()) << distances[i];
    }
    EXPECT_EQ(at[0].box.size(), at[1].box.size());
    EXPECT_EQ(at[0].box.size(), at[2].box.size());
    EXPECT_EQ(at[0].strongest, at[1].strongest);
    EXPECT_GT(at[0].strongest, 60);
    EXPECT_LT(2 * at[2].strongest, at[0].strongest);
}

// find turns and moves the view to look at the object, by its identifier or a field value,
// from wherever the view was along the same line; the wand is on it, so a click selects it.
TEST(Search, AScriptLineLooksAtTheObjectAndPutsTheWandOnIt) {
    LabelStage stage;
    const QImage start = stage.scripted("start.png", "frame\n");
    const QImage byId = stage.scripted("id.png", "find aside\nframe\n");
    const QImage byField = stage.scripted("field.png", "find DELTA\nframe\n");
    // From a view already turned and moved elsewhere on the line to the object.
    const QImage fromElsewhere = stage.scripted("elsewhere.png", "find aside\nframe\n",
                                                {"--view", "-30,0,2.5", "--turn", "10,40,0"});
    const int moved = differingPixels(start, byId);
    EXPECT_GT(moved, 300);
    EXPECT_EQ(differingPixels(byId, byField), 0);
    // The same view but for the rounding of the turns and moves that reach it, which shades
    // the object a step of colour apart.
    EXPECT_EQ(differingPixels(byId, fromElsewhere, 2), 0);
    // The object is in the middle of the picture, where nothing was before.
    const QRgb background = start.pixel(start.width() / 2, start.height() / 3);
    EXPECT_NE(byId.pixel(byId.width() / 2, byId.height() / 2), background);
    // A click with the wand that find placed selects the object: the picture changes.
    const QImage clicked =
        stage.scripted("clicked.png", "find aside\nframe\nclick button3\nframes 2\n");
    EXPECT_GT(differingPixels(byId, clicked), 100);
}

// What no object has is an error naming the script's line.
TEST(Search, AnUnknownObjectIsAnErrorOfTheScriptLine) {
    LabelStage stage;
    HostRun run;
    stage.scripted("unknown.png", "frame\nfind nothing\nframe\n", {}, &run);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(
        "unknown.png.script:2: no object has the identifier or a field value \"nothing\""))
        << qPrintable(run.err);
}

} // namespace
