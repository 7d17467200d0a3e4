// Sampled sound through FFmpeg: demuxed and decoded a packet at a time and
// converted to 44.1 kHz stereo float by libswresample.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <vector>

#include "engine/sound/mixer.h"
#include "engine/sound/sound_stream.h"

namespace velk::sound {
namespace {

// The FFmpeg free functions take the address of a pointer and null it. These closers pass their
// own parameter, which is enough because unique_ptr drops its copy itself.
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

// A pull decoder: read empties pending_ and calls decodeMore when it runs dry, which moves packets
// through the codec and the resampler. open must have returned true before read or rewind is used.
class FfmpegStream final : public SoundStream {
public:
    bool open(const std::filesystem::path& file) {
        // Damaged files are expected (the game's own data); the library's
        // complaints would only clutter stderr.
        av_log_set_level(AV_LOG_QUIET);
        AVFormatContext* f = nullptr;
        if (avformat_open_input(&f, file.c_str(), nullptr, nullptr) < 0) return false;
        // Owned only from here on: avformat_open_input frees the context itself when it fails.
        format_.reset(f);
        if (avformat_find_stream_info(f, nullptr) < 0) return false;
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream_ < 0 || !codec) return false;
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_) return false;
        if (avcodec_parameters_to_context(codec_.get(), f->streams[stream_]->codecpar) < 0) return false;
        if (avcodec_open2(codec_.get(), codec, nullptr) < 0) return false;
        // The resampler is configured from these values, so a stream without a usable rate or
        // channel count is refused.
        if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0) return false;
        packet_.reset(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        return packet_ && frame_ && makeResampler();
    }

    int rate() const override { return kOutputRate; }
    int channels() const override { return 2; }

    // Counts are in stereo frames, so `out` needs room for twice as many floats. Fewer frames than
    // asked for means the end or a decoding failure.
    std::size_t read(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            if (pendingAt_ < pending_.size()) {
                // With 1000 floats pending, 200 of them used and 300 frames wanted, min(400, 300)
                // gives 300 frames: 600 floats are copied and pendingAt_ becomes 800.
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
        // Tries the audio stream first, then the file as a whole. If both fail, the decoding state
        // is left as it was.
        if (av_seek_frame(format_.get(), stream_, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(format_.get(), -1, INT64_MIN, 0, 0, 0) < 0)
            return false;
        // Drops frames from the old position and takes the codec out of draining; without this it
        // would accept no packets after the end was reached.
        avcodec_flush_buffers(codec_.get());
        pending_.clear();
        pendingAt_ = 0;
        finished_ = draining_ = false;
        // A fresh resampler also forgets the samples the old one still held.
        return makeResampler();
    }

private:
    bool makeResampler() {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* s = nullptr;
        if (swr_alloc_set_opts2(&s, &stereo, AV_SAMPLE_FMT_FLT, kOutputRate, &codec_->ch_layout, codec_->sample_fmt,
                                codec_->sample_rate, 0, nullptr) < 0)
            return false;
        // Owned before swr_init, so a failed initialisation does not leak it.
        resampler_.reset(s);
        return swr_init(s) >= 0;
    }

    // Converts one decoded frame (or, with none, what the resampler still
    // holds) into `pending_`.
    bool convert(const AVFrame* frame) {
        const int in = frame ? frame->nb_samples : 0;
        // An upper bound that includes samples held back earlier; 1024 frames at 22050 Hz need
        // room for about 2048. The buffer is cut to the real count after the conversion.
        const int room = swr_get_out_samples(resampler_.get(), in);
        if (room <= 0) return false;
        pending_.assign(static_cast<std::size_t>(room) * 2, 0.0f);
        // Interleaved output has a single plane, so one pointer is enough. Planar input has one
        // per channel, which extended_data supplies.
        auto* outData = reinterpret_cast<std::uint8_t*>(pending_.data());
        const int made = swr_convert(resampler_.get(), &outData, room,
                                     frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, in);
        if (made < 0) return false;
        pending_.resize(static_cast<std::size_t>(made) * 2);
        pendingAt_ = 0;
        return true;
    }

    // Decodes until some samples are pending; false at the end.
    bool decodeMore() {
        while (!finished_) {
            // Frames are fetched before a new packet is sent, so the codec has room for the packet
            // when it comes.
            const int got = avcodec_receive_frame(codec_.get(), frame_.get());
            if (got == 0) {
                const bool ok = convert(frame_.get());
                av_frame_unref(frame_.get());
                if (!ok) return false;
                // The resampler may swallow a short frame without giving any output; decoding then
                // simply goes on.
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
            // A read error is treated like the end of the file. The null packet asks the codec for
            // the frames it still holds.
            if (r < 0) {
                draining_ = true;
                avcodec_send_packet(codec_.get(), nullptr);
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(codec_.get(), packet_.get());
            // The same packet object is reused for each read, so its data must be released even
            // when it belongs to another stream.
            av_packet_unref(packet_.get());
        }
        // The resampler's last samples.
        if (!convert(nullptr)) return false;
        return !pending_.empty();
    }

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    std::unique_ptr<AVCodecContext, CodecCloser> codec_;
    std::unique_ptr<SwrContext, SwrCloser> resampler_;
    std::unique_ptr<AVPacket, PacketCloser> packet_;
    std::unique_ptr<AVFrame, FrameCloser> frame_;
    int stream_ = -1;
    std::vector<float> pending_;
    // Index of the next unread float, not frame; it advances by two per frame.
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
