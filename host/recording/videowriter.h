// VideoWriter: frames of one screen encoded as H.264 into an MP4 file through FFmpeg's libraries.
#ifndef VIDEOWRITER_H
#define VIDEOWRITER_H

#include <QImage>
#include <QSize>
#include <QString>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// One video file: frames given as images of the size it was opened with, at a fixed rate.
// H.264 wants even sides in 4:2:0; an odd width or height gets one more column or row,
// repeating the last.
class VideoWriter {
  public:
    VideoWriter() = default;
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // crf: the encoder's constant rate factor, 0 (lossless) to 51.
    bool open(const QString& path, QSize size, int fps, int crf, QString* error);
    bool write(const QImage& image, QString* error);
    // Drains the encoder and writes the file's index; the file is complete after this.
    bool finish(QString* error);
    int frames() const { return written; }
    QString path() const { return file; }

  private:
    bool encode(AVFrame* frame, QString* error);
    void release();

    QString file;
    QSize size;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int written = 0;
    bool headerWritten = false;
};

#endif
