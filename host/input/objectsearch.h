// ObjectSearch: finding a scenario object by its identifier or a field value and looking at it.
#ifndef OBJECTSEARCH_H
#define OBJECTSEARCH_H

#include <QString>

class SceneInput;
class SceneInterface;
class ViewedScene;

// The object whose identifier is the text, or else the first (in the scene's order) with a
// field of that value: the view turns and moves to stand standOff units from it, level with
// it, looking at it from where the view was, and the wand is put on it. In the window, the
// search field collects the text typed after "/" until Enter (Esc closes it).
class ObjectSearch {
  public:
    static constexpr float standOff = 10.0f;

    ObjectSearch(SceneInterface* scene, const ViewedScene* view, SceneInput* input)
        : scene(scene), view(view), input(input) {}

    // Looks at the object; false with *error when none has that identifier or field value.
    bool find(const QString& text, QString* error);

    // The window's search field: / opens it; while open it takes every key (Enter finds what
    // was typed and closes it, Esc closes it, Backspace erases). True when it took the key.
    bool takeKey(int key, const QString& text, bool down);
    bool isOpen() const { return open; }
    // The overlay's line: the field while open, else the last search's outcome.
    QString line() const;

  private:
    void enter();

    SceneInterface* scene;
    const ViewedScene* view;
    SceneInput* input;
    bool open = false;
    QString typed;
    QString outcome;
};

#endif
