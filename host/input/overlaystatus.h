// OverlayStatus: what the host's overlay says, gathered on the update thread every frame.
#ifndef OVERLAYSTATUS_H
#define OVERLAYSTATUS_H

#include <QElapsedTimer>
#include <QQueue>
#include <QString>
#include <QStringList>

#include "rendering/overlay.h"

class MenuCatalog;
class MenuWatch;
class SceneInput;
class SceneInterface;

// The status panel: the stage and the frame rate, the selected object (identifier, type,
// position and fields, read through its slots), the last command string the host sent and
// the open menu; the help panel lists every control. Both can be switched on and off.
class OverlayStatus {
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

    // A line on the documents taken live, or empty for none.
    void setFeedLine(const QString& line) { feedLine = line; }

    // A frame has been drawn: the frame rate counts it.
    void frameDone();
    // The overlay for the next frame.
    OverlayText text() const;

    // The help panel's lines, one control each.
    static QStringList controls();

  private:
    QStringList statusLines() const;

    SceneInterface* scene;
    const SceneInput* input;
    const MenuWatch* menu;
    const MenuCatalog& catalog;
    QString stage;
    bool shown = false;
    bool helpShown = false;
    QString feedLine;
    QElapsedTimer clock;
    QQueue<qint64> recentFrames; // the last second's frame times, in milliseconds
};

#endif
