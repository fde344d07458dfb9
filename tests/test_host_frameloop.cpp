// Tests of the frame loop's listeners: every hook at its point of the frame, the listeners in
// the order they were added, the eyes of the first that gives them, and the session's end.
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "calls/recordingscene.h"
#include "fixtures.h"
#include "input/viewer.h"
#include "interaction_stage.h"
#include "loadedscene.h"
#include "rendering/contextframe.h"
#include "rendering/framelistener.h"
#include "rendering/frameloop.h"
#include "rendering/renderview.h"
#include "sceneinterface.h"

namespace {

// Notes each hook it hears in a shared log, after the scene's pick passes and updates made
// since the last note.
class NotingListener : public FrameListener {
  public:
    NotingListener(const QString& name, QStringList* log, RecordingScene* scene)
        : name(name), log(log), scene(scene) {}

    bool frameEyes(Eyes* eyes) override {
        note("frameEyes");
        if (!givesEyes)
            return false;
        *eyes = given;
        return true;
    }
    void beforePick() override { note("beforePick"); }
    void beforeUpdate() override { note("beforeUpdate"); }
    void afterUpdate() override { note("afterUpdate"); }
    void beforeSwap() override { note("beforeSwap"); }
    void pictureWritten(const QString& path) override { note("pictureWritten " + path); }
    void sessionEnds() override { note("sessionEnds"); }

    bool givesEyes = false;
    Eyes given;

  private:
    void note(const QString& hook) {
        const SceneCallLog calls = scene->take();
        for (const SceneCall& call : calls.calls()) {
            if (call.kind == SceneCall::Pick)
                *log << QStringLiteral("scene pick");
            else if (call.kind == SceneCall::Update)
                *log << QStringLiteral("scene update");
        }
        *log << name + " " + hook;
    }

    QString name;
    QStringList* log;
    RecordingScene* scene;
};

// A frame loop over two contexts drawing a loaded basicstage, through a recording of its calls.
class FrameListeners : public ::testing::Test {
  protected:
    FrameListeners() { stageDir.write("scene/basicstage.scn", interaction::definition()); }
    void SetUp() override {
        ASSERT_NE(loaded.scene, nullptr);
        loaded.scene->readSceneDefinition();
        const ScreenLayout layout = wallLayout(2, 30, 45, QSize(64, 48));
        const Viewer viewer(layout);
        QVector<ContextFrame*> list;
        for (int wall = 0; wall < 2; ++wall) {
            views.push_back(std::make_unique<RenderView>(QSize(64, 48), false));
            ASSERT_TRUE(views.back()->isValid());
            frames.push_back(std::make_unique<ContextFrame>(
                views.back().get(), viewer.screenView(wall, 0.1, 1000), wall + 1));
            list << frames.back().get();
        }
        loop = std::make_unique<FrameLoop>(&recording, list, true);
        QString error;
        ASSERT_TRUE(loop->start(&error)) << qPrintable(error);
        recording.take();
    }
    void TearDown() override {
        if (loop)
            loop->stop();
        if (!views.empty())
            views.front()->makeCurrent();
    }
    bool step() {
        QString error;
        const bool stepped = loop->step(0.01, true, 1, &error);
        EXPECT_TRUE(stepped) << qPrintable(error);
        return stepped;
    }

    StageDir stageDir;
    // Before the scene, so that it goes with a context current.
    std::vector<std::unique_ptr<RenderView>> views;
    LoadedScene loaded{"basicstage"};
    RecordingScene recording{loaded.scene};
    std::vector<std::unique_ptr<ContextFrame>> frames;
    std::unique_ptr<FrameLoop> loop;
    QStringList log;
    NotingListener first{"first", &log, &recording};
    NotingListener second{"second", &log, &recording};
};

} // namespace

// One step: the eyes asked for until one listener gives them, then every hook for each
// listener in turn, the pick pass after beforePick and the update between beforeUpdate and
// afterUpdate.
TEST_F(FrameListeners, HearEveryHookAtItsPointInTheOrderAdded) {
    second.givesEyes = true;
    second.given.centre[0] = 0.25;
    second.given.left[0] = 0.2;
    second.given.right[0] = 0.3;
    loop->addListener(&first);
    loop->addListener(&second);
    ASSERT_TRUE(step());
    EXPECT_EQ(log, (QStringList{"first frameEyes", "second frameEyes", "first beforePick",
                                "second beforePick", "scene pick", "first beforeUpdate",
                                "second beforeUpdate", "scene update", "first afterUpdate",
                                "second afterUpdate", "first beforeSwap", "second beforeSwap"}))
        << qPrintable(log.join('\n'));
    EXPECT_EQ(loop->stepEyes().centre[0], 0.25);
    EXPECT_EQ(loop->stepEyes().right[0], 0.3);
}

// Only the first listener that gives the eyes is asked; the ones after it are not.
TEST_F(FrameListeners, TheFirstListenerThatGivesTheEyesIsTheLastAsked) {
    first.givesEyes = true;
    first.given.centre[1] = 1.5;
    second.givesEyes = true;
    second.given.centre[1] = -1;
    loop->addListener(&first);
    loop->addListener(&second);
    ASSERT_TRUE(step());
    EXPECT_TRUE(log.contains("first frameEyes"));
    EXPECT_FALSE(log.contains("second frameEyes"));
    EXPECT_EQ(loop->stepEyes().centre[1], 1.5);
}

// A picture written reaches every listener in order; the session's end reaches them the last
// added first, after which the loop has forgotten them; a removed listener hears nothing more.
TEST_F(FrameListeners, PicturesTheEndAndRemoval) {
    loop->addListener(&first);
    loop->addListener(&second);
    loop->pictureWritten("shot.png");
    EXPECT_EQ(log,
              (QStringList{"first pictureWritten shot.png", "second pictureWritten shot.png"}));

    log.clear();
    loop->removeListener(&first);
    ASSERT_TRUE(step());
    EXPECT_FALSE(log.join('\n').contains("first")) << qPrintable(log.join('\n'));
    EXPECT_TRUE(log.contains("second beforeSwap")) << qPrintable(log.join('\n'));

    loop->addListener(&first);
    log.clear();
    loop->endSession();
    EXPECT_EQ(log, (QStringList{"first sessionEnds", "second sessionEnds"}));
    log.clear();
    ASSERT_TRUE(step());
    loop->pictureWritten("late.png");
    EXPECT_TRUE(log.isEmpty()) << qPrintable(log.join('\n'));
}
