// VideoWriter: converting each frame to YUV 4:2:0, encoding it with libx264 and muxing it into MP4.
#include "recording/videowriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {
QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}
} // namespace

VideoWriter::~VideoWriter() {
    release();
}

// Also cleans up after an open that stopped halfway, since each call accepts what was never
// allocated. The file is closed first because its handle is reached through format. The stream
// belongs to format and is only forgotten here. A null codec is what write and finish take as not
// open.
void VideoWriter::release() {
    if (format && format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    format = nullptr;
    avcodec_free_context(&codec);
    av_frame_free(&picture);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    scaler = nullptr;
    stream = nullptr;
    headerWritten = false;
}

bool VideoWriter::open(const QString& path, QSize frameSize, int fps, int crf, QString* error) {
    release();
    // The encoder's statistics would go to standard error; only its errors do.
    av_log_set_level(AV_LOG_ERROR);
    file = path;
    size = frameSize;
    written = 0;
    // Each failure below returns through this, so a failed open leaves the writer closed with
    // nothing allocated.
    auto fail = [&](const QString& why) {
        *error = QStringLiteral("cannot write video %1: %2").arg(path, why);
        release();
        return false;
    };
    const QByteArray name = path.toLocal8Bit();
    int code = avformat_alloc_output_context2(&format, nullptr, "mp4", name.constData());
    if (code < 0 || !format)
        return fail(avError(code));
    // libx264 is asked for by name first, because crf is an option of the encoder itself and not
    // of every H.264 encoder.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264)
        h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264)
        return fail(QStringLiteral("this FFmpeg has no H.264 encoder"));
    stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(h264);
    picture = av_frame_alloc();
    packet = av_packet_alloc();
    if (!stream || !codec || !picture || !packet)
        return fail(QStringLiteral("out of memory"));
    // Rounds up to even: 1921 becomes 1922, while 1920 stays 1920.
    const int width = (size.width() + 1) & ~1, height = (size.height() + 1) & ~1;
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // With a time base of one frame, a picture's pts is simply its number: at 30 frames a second,
    // picture 60 is shown at 2 s.
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    // At most two seconds lie between key frames, which keeps seeking quick.
    codec->gop_size = fps * 2;
    // MP4 keeps the encoder's parameters in the file's header. The flag must be set before the
    // encoder opens, and the parameters are copied to the stream after that, when they exist.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(codec->priv_data, "crf", QByteArray::number(crf).constData(), 0);
    if ((code = avcodec_open2(codec, h264, nullptr)) < 0)
        return fail(QStringLiteral("the H.264 encoder refuses %1x%2 at %3 frames a second: %4")
                        .arg(width)
                        .arg(height)
                        .arg(fps)
                        .arg(avError(code)));
    if ((code = avcodec_parameters_from_context(stream->codecpar, codec)) < 0)
        return fail(avError(code));
    stream->time_base = codec->time_base;
    picture->format = codec->pix_fmt;
    picture->width = width;
    picture->height = height;
    // Allocates by the format, width and height set just above, so they have to come first.
    if ((code = av_frame_get_buffer(picture, 0)) < 0)
        return fail(avError(code));
    // Both sides have the same size, so this only converts the colours; write has to bring an odd
    // image to the even size beforehand.
    scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
                            SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return fail(QStringLiteral("no conversion to YUV 4:2:0"));
    // The file is created only now, so settings that the encoder refuses do not touch an existing
    // one.
    if ((code = avio_open(&format->pb, name.constData(), AVIO_FLAG_WRITE)) < 0)
        return fail(avError(code));
    if ((code = avformat_write_header(format, nullptr)) < 0)
        return fail(avError(code));
    headerWritten = true;
    return true;
}

bool VideoWriter::write(const QImage& image, QString* error) {
    if (!codec) {
        *error = QStringLiteral("cannot write video %1: it is not open").arg(file);
        return false;
    }
    // Compared with the size given to open, not with the even size the encoder works in.
    if (image.size() != size) {
        *error = QStringLiteral("cannot write video %1: a frame of %2x%3 in a video of %4x%5")
                     .arg(file)
                     .arg(image.width())
                     .arg(image.height())
                     .arg(size.width())
                     .arg(size.height());
        return false;
    }
    // 32-bit ARGB is B, G, R, A in memory on this little-endian machine.
    QImage source = image.convertToFormat(QImage::Format_RGB32);
    if (source.width() != codec->width || source.height() != codec->height) {
        QImage even(codec->width, codec->height, QImage::Format_RGB32);
        for (int y = 0; y < codec->height; ++y) {
            // qMin repeats the last row and column: in a source 1921 wide, column 1921 of the even
            // image takes column 1920.
            const QRgb* from =
                reinterpret_cast<const QRgb*>(source.constScanLine(qMin(y, source.height() - 1)));
            QRgb* to = reinterpret_cast<QRgb*>(even.scanLine(y));
            for (int x = 0; x < codec->width; ++x)
                to[x] = from[qMin(x, source.width() - 1)];
        }
        source = even;
    }
    // The encoder may still hold the buffers of an earlier frame; this gives the picture its own
    // before they are overwritten.
    int code = av_frame_make_writable(picture);
    if (code < 0) {
        *error = QStringLiteral("cannot write video %1: %2").arg(file, avError(code));
        return false;
    }
    const uint8_t* planes[1] = {source.constBits()};
    const int strides[1] = {int(source.bytesPerLine())};
    sws_scale(scaler, planes, strides, 0, codec->height, picture->data, picture->linesize);
    // written goes up only after a successful encode, so the numbers stay without gaps.
    picture->pts = written;
    if (!encode(picture, error))
        return false;
    ++written;
    return true;
}

// Sends one frame, then takes every packet that is ready, which may be none or several. EAGAIN
// means the encoder wants another frame first, and EOF that it is drained; both count as success.
bool VideoWriter::encode(AVFrame* frame, QString* error) {
    int code = avcodec_send_frame(codec, frame);
    while (code >= 0) {
        code = avcodec_receive_packet(codec, packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return true;
        if (code < 0)
            break;
        // The muxer may choose another time base for the stream when it writes the header. From
        // 1/30 to 1/15360, for instance, a pts of 1 becomes 512.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        code = av_interleaved_write_frame(format, packet);
    }
    *error = QStringLiteral("cannot write video %1: %2").arg(file, avError(code));
    return false;
}

bool VideoWriter::finish(QString* error) {
    // codec is set only after a complete open, so past this point the header has been written, as
    // the trailer requires.
    if (!codec)
        return true;
    // A null frame tells the encoder that no more will come, and it hands out the pictures it was
    // holding back.
    bool ok = encode(nullptr, error);
    int code = av_write_trailer(format);
    // The trailer is tried even after a failed drain, but the first error is the one kept.
    if (ok && code < 0) {
        *error = QStringLiteral("cannot write video %1: %2").arg(file, avError(code));
        ok = false;
    }
    // The frame count and the path outlast this, so they can still be reported afterwards.
    release();
    return ok;
}
