// Tests of entities as scene objects and their scenario document.
#include <gtest/gtest.h>

#include "casename.h"
#include "dis/entitydocument.h"
#include "dis/geodesy.h"
#include "dis/typemapping.h"
#include "disfixtures.h"

namespace {

using namespace disfixtures;

// Covers two steps from a DIS entity to the scene: disSceneObject turns an entity into a scene
// object or says why it stays hidden, and disScenarioDocument writes such objects as XML beside
// the bare ids of the other objects. The tests share no state and fill the structs by hand.
TEST(DisDocument, KeepsTheOtherObjectsAndEscapesTheMarking) {
    DisSceneObject o;
    o.id = "dis-1-2-3";
    o.type = "patrol_boat";
    o.translation[0] = 1.5;
    o.marking = "<A&B>";
    o.disType = "1.3.225.1.0.0.0";
    o.heading = 30;
    const QByteArray doc = disScenarioDocument({"harbour \"wall\""}, {&o});
    EXPECT_TRUE(doc.contains("<object object_id=\"harbour &quot;wall&quot;\"/>"))
        << doc.constData();
    EXPECT_TRUE(doc.contains("<marking>&lt;A&amp;B&gt;</marking>")) << doc.constData();
    EXPECT_TRUE(doc.contains("<translation>1.5:0:0</translation>"));
    EXPECT_TRUE(doc.contains("<heading>30</heading>"));
    EXPECT_TRUE(doc.contains("<dis_type>1.3.225.1.0.0.0</dis_type>"));
}

TEST(DisDocument, AnUnmappedEntityIsHiddenAndWithoutAMappingEveryOneIsShown) {
    DisTypeMapping mapping;
    QString error;
    ASSERT_TRUE(
        mapping.parse(R"({"types": [{"dis": "1.3", "object_type": "boat"}]})", "m.json", &error));
    DisEntity entity;
    entity.state = eastbound(1);
    // The mapping names kind 1, domain 3, and this entity is kind 1, domain 1, so no entry fits
    // it.
    entity.state.type = typeOf({1, 1, 225, 1, 0, 0, 0});
    const DisPlacement placement = DisPlacement::local(0, 0, 0, 1);
    DisSceneObject object;
    EXPECT_EQ(disSceneObject(entity, 0, placement, &mapping, &object), DisHidden::Unmapped);
    // Without a mapping nothing is hidden as unmapped, but the object's type stays empty.
    EXPECT_EQ(disSceneObject(entity, 0, placement, nullptr, &object), DisHidden::Shown);
    EXPECT_EQ(object.type, QString());
    EXPECT_EQ(object.id, QString("dis-1-1-1"));
    EXPECT_NEAR(object.heading, 90, 0.001);
}

} // namespace
