// OverlayStatus: what the host's overlay says, gathered on the update thread every frame.
#ifndef OVERLAYSTATUS_H
#define OVERLAYSTATUS_H

#include <QElapsedTimer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

#include "rendering/framelistener.h"
#include "rendering/overlay.h"

class FrameLoop;
class MenuCatalog;
class MenuWatch;
class SceneInput;
class SceneInterface;

// The status panel: the stage and the frame rate, the selected object (identifier, type,
// position and fields, read through its slots), the last command string the host sent and
// the open menu; the help panel lists every control. Both can be switched on and off. As the
// frame's listener it counts every frame and gives the loop's contexts its new text after
// each update.
class OverlayStatus : public FrameListener {
  public:
    OverlayStatus(SceneInterface* scene, const SceneInput* input, const MenuWatch* menu,
                  const MenuCatalog& catalog, const QString& stage);

    void setShown(bool on) { shown = on; }
    bool isShown() const { return shown; }
    // The help panel; showing it shows the overlay too.
    void setHelpShown(bool on) {
        helpShown = on;
        shown = shown || on;
    }
    bool isHelpShown() const { return helpShown; }

    // The loop whose contexts paint the overlay: it gets the text at once and after every
    // update.
    void paintIn(FrameLoop* loop);
    void afterUpdate() override;

    // A short line of what just happened, shown at the bottom for a few seconds when
    // notices are on (in a window: headless pictures stay as the frames make them).
    void notify(const QString& line);
    void setNoticesShown(bool on) { noticesShown = on; }

    // A line on the documents taken live, or empty for none.
    void setFeedLine(const QString& line) { feedLine = line; }
    // The search field's line, asked for every frame (empty: none).
    void setSearchLine(std::function<QString()> line) { searchLine = std::move(line); }
    // The tracker's state line, asked for every frame (none without a tracker).
    void setTrackerState(std::function<QString()> state) { trackerState = std::move(state); }

    // A frame has been drawn: the frame rate counts it.
    void frameDone();
    // The overlay for the next frame.
    OverlayText text() const;

    // The status panel (pixels from the top left) in a picture of that size once a menu of
    // those entries is open, at its widest frame rate; empty when the overlay is off.
    QRect panelWithMenu(const QSize& pixels, const QStringList& entries) const;

    // The help panel's lines, one control each.
    static QStringList controls();

  private:
    QStringList statusLines() const;
    static QString menuLine(const QStringList& entries);
    // The notices still to show.
    QStringList noticeLines() const;

    SceneInterface* scene;
    const SceneInput* input;
    const MenuWatch* menu;
    const MenuCatalog& catalog;
    QString stage;
    FrameLoop* loop = nullptr;
    bool shown = false;
    bool helpShown = false;
    QString feedLine;
    std::function<QString()> trackerState;
    std::function<QString()> searchLine;
    bool noticesShown = false;
    struct Notice {
        QString line;
        qint64 until; // on the clock, in milliseconds
    };
    QQueue<Notice> notices;
    QElapsedTimer clock;
    QQueue<qint64> recentFrames; // the last second's frame times, in milliseconds
};

#endif
