// What the scene core uses that Qt 5 and Qt 6 spell differently: text views, the context key
// and texture images. The only place where the code asks which Qt it is built against.
#ifndef QTCOMPAT_H
#define QTCOMPAT_H

#include <QImage>
#include <QString>
#include <QtGlobal>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
#include <QGLContext>
#include <QGLWidget>
#include <QStringRef>
#else
#include <QOpenGLContext>
#include <QStringView>
#endif

namespace qtcompat {

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)

// A view of part of a text, as the XML reader hands out names and attribute values.
using TextView = QStringRef;

// The length characters of text from position on; text must outlive the view.
inline TextView textView(const QString& text, int position, int length) {
    return QStringRef(&text, position, length);
}

// The current OpenGL context as the context-keyed caches know it; null when none is current.
inline void* currentContext() {
    return const_cast<QGLContext*>(QGLContext::currentContext());
}

// image as OpenGL takes a texture: RGBA bytes, bottom row first.
inline QImage toGLFormat(const QImage& image) {
    return QGLWidget::convertToGLFormat(image);
}

#else

using TextView = QStringView;

inline TextView textView(const QString& text, int position, int length) {
    return QStringView(text).mid(position, length);
}

inline void* currentContext() {
    return QOpenGLContext::currentContext();
}

inline QImage toGLFormat(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGBA8888).mirrored();
}

#endif

// The whole of text.
inline TextView textView(const QString& text) {
    return textView(text, 0, int(text.size()));
}

} // namespace qtcompat

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
// Qt 5's text views compare with a C string, as the readers' element names do; the names are
// ASCII.
inline bool operator==(QStringView view, const char* text) {
    return view == QLatin1String(text);
}
#endif

#endif
