// SPDX-License-Identifier: MIT
// Sampled sound through FFmpeg: demuxed and decoded a packet at a time and
// converted to 44.1 kHz stereo float by libswresample, a bounded chunk at a
// time.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <vector>

#include "engine/codecs/ffmpeg_input.h"
#include "engine/sound/mixer.h"
#include "engine/sound/sound_stream.h"

namespace velk::sound {
namespace {

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Sample rates a sound may have: 1 kHz to 384 kHz, the highest rate studio
// formats use (no real sound goes below a few kHz). Anything else is damage:
// a few Hz turn a short file into tens of millions of output frames.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 384000;
bool usableRate(int rate) { return rate >= kLowestRate && rate <= kHighestRate; }

// Output frames the resampler makes at a time: a slow input rate makes many
// output frames of each decoded one (44 for each at 1 kHz), the rest waits
// in the resampler. 4096 frames are 93 ms, 32 KB of floats.
constexpr int kChunkFrames = 4096;

class FfmpegStream final : public SoundStream {
public:
    FfmpegStream() = default;
    FfmpegStream(const FfmpegStream&) = delete;
    FfmpegStream& operator=(const FfmpegStream&) = delete;
    ~FfmpegStream() override { av_channel_layout_uninit(&inLayout_); }

    bool open(const std::filesystem::path& file) {
        // Damaged files are expected (the game's own data); the library's
        // complaints would only clutter stderr.
        av_log_set_level(AV_LOG_QUIET);
        int code = 0;
        AVFormatContext* f = openFfmpegInput(file, code);
        if (!f) return false;
        format_.reset(f);
        if (avformat_find_stream_info(f, nullptr) < 0) return false;
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return false;
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_) return false;
        if (avcodec_parameters_to_context(codec_.get(), f->streams[stream_]->codecpar) < 0) return false;
        if (avcodec_open2(codec_.get(), codec, nullptr) < 0) return false;
        if (!usableRate(codec_->sample_rate) || codec_->ch_layout.nb_channels <= 0) return false;
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        return packet_ && frame_ && makeResampler(codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate);
    }

    int rate() const override { return kOutputRate; }
    int channels() const override { return 2; }

    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            if (pendingAt_ < pending_.size()) {
                const std::size_t n = std::min((pending_.size() - pendingAt_) / 2, frames - done);
                std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_), n * 2, out + done * 2);
                pendingAt_ += n * 2;
                done += n;
                continue;
            }
            if (!decodeMore()) break;
        }
        return done;
    }

    bool rewind() override {
        if (av_seek_frame(format_.get(), stream_, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(format_.get(), -1, INT64_MIN, 0, 0, 0) < 0)
            return false;
        avcodec_flush_buffers(codec_.get());
        pending_.clear();
        pendingAt_ = 0;
        finished_ = draining_ = false;
        return makeResampler(codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate);
    }

private:
    // A resampler from this input format to the output.
    bool makeResampler(const AVChannelLayout& layout, int sampleFormat, int rate) {
        resampler_.reset();
        av_channel_layout_uninit(&inLayout_);
        if (av_channel_layout_copy(&inLayout_, &layout) < 0) return false;
        inFormat_ = sampleFormat;
        inRate_ = rate;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* s = nullptr;
        // From the copy: the library's older versions take the layout as
        // non-const.
        if (swr_alloc_set_opts2(&s, &stereo, AV_SAMPLE_FMT_FLT, kOutputRate, &inLayout_,
                                static_cast<AVSampleFormat>(sampleFormat), rate, 0, nullptr) < 0)
            return false;
        resampler_.reset(s);
        if (swr_init(s) < 0) {
            resampler_.reset();
            return false;
        }
        // The input of a call that only takes out what the resampler holds:
        // no samples, one (unread) pointer a channel.
        noInput_.assign(static_cast<std::size_t>(std::max(layout.nb_channels, 1)), silence_.data());
        return true;
    }

    // A decoded frame in another format than the one before (a stream whose
    // rate or channels change midway) gets a resampler of its own. False when
    // the new format cannot be converted.
    bool followFormat(const AVFrame& frame) {
        if (resampler_ && frame.format == inFormat_ && frame.sample_rate == inRate_ &&
            av_channel_layout_compare(&frame.ch_layout, &inLayout_) == 0)
            return true;
        if (!usableRate(frame.sample_rate) || frame.ch_layout.nb_channels <= 0) return false;
        return makeResampler(frame.ch_layout, frame.format, frame.sample_rate);
    }

    // Up to a chunk of output into `pending_`: from `count` frames of input,
    // or none (what the resampler holds), or at the end (`in` null) its last.
    bool convert(const std::uint8_t** in, int count) {
        if (!resampler_) return false;
        pending_.assign(static_cast<std::size_t>(kChunkFrames) * 2, 0.0f);
        auto* outData = reinterpret_cast<std::uint8_t*>(pending_.data());
        const int made = swr_convert(resampler_.get(), &outData, kChunkFrames, in, count);
        pending_.resize(static_cast<std::size_t>(std::max(made, 0)) * 2);
        pendingAt_ = 0;
        return made >= 0;
    }

    // Decodes until some samples are pending; false at the end.
    bool decodeMore() {
        // What the resampler still holds of the last frame comes first.
        if (!convert(noInput_.data(), 0)) return false;
        if (!pending_.empty()) return true;
        while (!finished_) {
            const int got = avcodec_receive_frame(codec_.get(), frame_.get());
            if (got == 0) {
                const bool ok = followFormat(*frame_) &&
                                convert(const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
                av_frame_unref(frame_.get());
                if (!ok) return false;
                if (!pending_.empty()) return true;
                continue;
            }
            if (got == AVERROR_EOF) {
                finished_ = true;
                break;
            }
            // Draining gives frames, then the end; anything else ends it too.
            // Outside draining a refused stretch of a damaged file is skipped.
            if (draining_) {
                finished_ = true;
                break;
            }
            const int r = av_read_frame(format_.get(), packet_.get());
            if (r < 0) {
                draining_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
        }
        // The resampler's last samples.
        if (!convert(nullptr, 0)) return false;
        return !pending_.empty();
    }

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<SwrContext, SwrCloser> resampler_;
    std::unique_ptr<AVPacket, PacketCloser> packet_;
    std::unique_ptr<AVFrame, FrameCloser> frame_;
    int stream_ = -1;
    // The input format of the resampler.
    AVChannelLayout inLayout_{};
    int inFormat_ = AV_SAMPLE_FMT_NONE;
    int inRate_ = 0;
    std::array<std::uint8_t, 16> silence_{};
    std::vector<const std::uint8_t*> noInput_;
    std::vector<float> pending_;
    std::size_t pendingAt_ = 0;
    bool draining_ = false;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<SoundStream> openWithFfmpeg(const std::filesystem::path& file) {
    auto s = std::make_unique<FfmpegStream>();
    if (!s->open(file)) return nullptr;
    return s;
}

}  // namespace velk::sound
