// SPDX-License-Identifier: MIT
// Movies through FFmpeg: the containers movies come in, with any codec the
// system's libraries read. Decoding is streamed, one packet at a time.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

#include "engine/codecs/ffmpeg_input.h"
#include "engine/video/movie_decoder.h"
#include "picture/picture_budget.h"

namespace velk::video {

namespace {

std::string errorText(int code) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return buffer;
}

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerCloser {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Frames of a movie that gives no rate: 25 a second, the PAL rate most old
// movies of this kind were made at.
constexpr AVRational kDefaultRate{25, 1};

class FfmpegMovie final : public MovieDecoder {
public:
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    std::unique_ptr<AVFrame, FrameCloser> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketCloser> packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, ScalerCloser> scaler;
    int stream = -1;
    AVRational timeBase{1, 1000};
    AVRational rate = kDefaultRate;
    std::int64_t framesDecoded = 0;
    bool inputDone = false;
    bool haveFrame = false;
    // Where the scaled picture lands on the screen.
    int outWidth = 0, outHeight = 0, outX = 0, outY = 0;
    int screenWidth = 0, screenHeight = 0;
    int scalerWidth = 0, scalerHeight = 0;
    AVPixelFormat scalerFormat = AV_PIX_FMT_NONE;

    int width() const override { return codec->width; }
    int height() const override { return codec->height; }
    std::int64_t frameDurationMs() const override { return av_rescale_q(1, av_inv_q(rate), AVRational{1, 1000}); }

    bool next(std::int64_t& timeMs) override {
        for (;;) {
            const int got = avcodec_receive_frame(codec.get(), frame.get());
            if (got == 0) {
                const std::int64_t pts = frame->best_effort_timestamp;
                if (pts == AV_NOPTS_VALUE) {
                    // No stamp (the last frame of an MPEG program stream has
                    // none): a frame's time after the one before.
                    timeMs = framesDecoded == 0 ? 0 : lastMs + frameDurationMs();
                } else {
                    timeMs = av_rescale_q(pts, timeBase, AVRational{1, 1000});
                    // The first frame is due at once, whatever the
                    // container's start time says.
                    if (framesDecoded == 0) startMs = timeMs;
                    timeMs = std::max<std::int64_t>(timeMs - startMs, 0);
                    // Times never go back: a damaged stamp that does is
                    // taken as a frame's time after the one before.
                    if (framesDecoded > 0 && timeMs <= lastMs) timeMs = lastMs + frameDurationMs();
                }
                lastMs = timeMs;
                ++framesDecoded;
                haveFrame = true;
                return true;
            }
            if (got == AVERROR_EOF) return false;
            if (got != AVERROR(EAGAIN)) return false;
            if (inputDone) return false;
            if (!feed()) return false;
        }
    }

    void draw(picture::Surface& screen) override {
        std::fill(screen.bits.begin(), screen.bits.end(), std::uint8_t{0});
        if (!haveFrame || !ensureScaler(screen.width, screen.height)) return;
        // The surface's rows are bottom-up: the scaler writes from the last
        // row upwards through a negative stride.
        std::uint8_t* target = screen.pixel(outX, outY);
        std::uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
        int strides[4] = {-screen.stride, 0, 0, 0};
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    }

private:
    std::int64_t startMs = 0;
    std::int64_t lastMs = 0;

    // One more packet of the video stream to the decoder; at the end of the
    // file the decoder is drained.
    bool feed() {
        for (;;) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                inputDone = true;
                return avcodec_send_packet(codec.get(), nullptr) == 0;
            }
            const bool ours = packet->stream_index == stream;
            const int sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
            av_packet_unref(packet.get());
            // A damaged packet is skipped; the decoder goes on with the next.
            if (ours && (sent == 0 || sent == AVERROR_INVALIDDATA)) return true;
            if (ours && sent != AVERROR(EAGAIN)) return false;
        }
    }

    bool ensureScaler(int w, int h) {
        if (scaler && screenWidth == w && screenHeight == h && scalerWidth == frame->width &&
            scalerHeight == frame->height && scalerFormat == frame->format)
            return true;
        if (frame->width <= 0 || frame->height <= 0) return false;
        screenWidth = w;
        screenHeight = h;
        scalerWidth = frame->width;
        scalerHeight = frame->height;
        scalerFormat = static_cast<AVPixelFormat>(frame->format);
        // The largest size of the movie's shape that fits the screen,
        // centred; the sample aspect of anamorphic movies is honoured.
        double aspect = static_cast<double>(frame->width) / frame->height;
        const AVRational pixelShape = frame->sample_aspect_ratio;
        if (pixelShape.num > 0 && pixelShape.den > 0) aspect *= av_q2d(pixelShape);
        outWidth = w;
        outHeight = static_cast<int>(std::lround(w / aspect));
        if (outHeight > h) {
            outHeight = h;
            outWidth = static_cast<int>(std::lround(h * aspect));
        }
        outWidth = std::clamp(outWidth, 1, w);
        outHeight = std::clamp(outHeight, 1, h);
        outX = (w - outWidth) / 2;
        outY = (h - outHeight) / 2;
        // Bit-exact: the same frame on every processor (x86's fast scaling
        // rounds differently from the plain code the web build has), so that
        // a movie's screenshots agree between builds. It costs a scaled movie
        // 1.7 times the CPU (bench/video: 640x480 from 800x600, 41 ms a
        // second of movie instead of 24); an unscaled one nothing.
        scaler.reset(sws_getContext(frame->width, frame->height, scalerFormat, outWidth, outHeight, AV_PIX_FMT_BGR24,
                                    SWS_BILINEAR | SWS_BITEXACT, nullptr, nullptr, nullptr));
        return scaler != nullptr;
    }
};

}  // namespace

OpenedMovie openMovie(const std::filesystem::path& file, int screenWidth, int screenHeight) {
    OpenedMovie result;
    // The libraries' own complaints about damaged streams would land among
    // the engine's error boxes on stderr; what matters reaches the caller.
    av_log_set_level(AV_LOG_QUIET);
    auto movie = std::make_unique<FfmpegMovie>();
    if (!movie->frame || !movie->packet) {
        result.reason = "out of memory";
        return result;
    }
    int code = 0;
    AVFormatContext* format = sound::openFfmpegInput(file, code);
    if (!format) {
        result.reason = "cannot open the movie: " + errorText(code);
        return result;
    }
    movie->format.reset(format);
    code = avformat_find_stream_info(format, nullptr);
    if (code < 0) {
        result.reason = "cannot read the movie's streams: " + errorText(code);
        return result;
    }

    result.failedAt = OpenStep::Streams;
    const AVCodec* decoder = nullptr;
    movie->stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (movie->stream < 0 || !decoder) {
        result.reason = movie->stream == AVERROR_DECODER_NOT_FOUND ? "no decoder for the movie's video"
                                                                   : "the file holds no video";
        return result;
    }
    AVStream* video = format->streams[movie->stream];
    movie->codec.reset(avcodec_alloc_context3(decoder));
    if (!movie->codec || avcodec_parameters_to_context(movie->codec.get(), video->codecpar) < 0) {
        result.reason = "cannot set up the video decoder";
        return result;
    }
    // One thread: the engine is single-threaded and 800x600 decodes far
    // faster than it plays.
    movie->codec->thread_count = 1;
    code = avcodec_open2(movie->codec.get(), decoder, nullptr);
    if (code < 0) {
        result.reason = "cannot open the video decoder: " + errorText(code);
        return result;
    }
    movie->timeBase = video->time_base;
    const AVRational rate = av_guess_frame_rate(format, video, nullptr);
    if (rate.num > 0 && rate.den > 0) movie->rate = rate;

    result.failedAt = OpenStep::Size;
    const int w = movie->codec->width, h = movie->codec->height;
    if (w <= 0 || h <= 0 || !picture::pictureFits(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 24)) {
        result.reason = "the movie's picture size " + std::to_string(w) + "x" + std::to_string(h) + " cannot be shown";
        return result;
    }
    result.failedAt = OpenStep::Output;
    if (screenWidth <= 0 || screenHeight <= 0) {
        result.reason = "no screen to show the movie on";
        return result;
    }
    const AVPixelFormat pixels = movie->codec->pix_fmt;
    if (pixels != AV_PIX_FMT_NONE && !sws_isSupportedInput(pixels)) {
        result.reason = std::string("cannot convert the movie's pixels (") + av_get_pix_fmt_name(pixels) + ")";
        return result;
    }
    result.movie = std::move(movie);
    return result;
}

}  // namespace velk::video
