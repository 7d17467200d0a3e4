// SPDX-License-Identifier: MIT
// Throughput of the archive codecs, and SPB against PNG (libspng) on the same
// 640x480 picture.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "archive/codecs.h"
#include "picture/surface.h"

#ifdef VELK_BENCH_SPNG
#include <spng.h>
#endif

namespace {

using velk::picture::Surface;

// A picture like a game's: smooth shading, edges and some grain.
Surface scenePicture(int w, int h) {
    Surface s;
    s.create(w, h);
    // The fixed seed gives the same grain on every run, so the SPB and PNG benchmarks work on the
    // same picture and their figures compare.
    std::mt19937 rng(42);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double shade = 0.5 + 0.5 * std::sin(x / 37.0) * std::cos(y / 23.0);
            // Tiles of 80x60 pixels step through 0, 30, 60 and 90, which makes the hard edges: at
            // (100, 130) the sum is 1 + 2 = 3, so the band is 90.
            const int band = (x / 80 + y / 60) % 4 * 30;
            for (int k = 0; k < 3; ++k) {
                // The cast comes before the subtraction because rng() is unsigned and a remainder
                // below 3 would wrap; the grain runs from -3 to 3.
                const int grain = static_cast<int>(rng() % 7) - 3;
                // The sum can run from -3 up to 150 + 90 + 40 + 3 = 283, so without the clamp it
                // would wrap in a byte.
                const int v = static_cast<int>(shade * 150) + band + k * 20 + grain;
                s.pixel(x, y)[k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    return s;
}

// A 256-colour picture file: flat areas and dithered edges.
std::vector<std::uint8_t> paletteBitmapBytes(int w, int h) {
    // 54 header bytes, 256 palette entries of four bytes, then rows padded to a multiple of four:
    // 308278 zeroed bytes for 640x480.
    std::vector<std::uint8_t> b(54 + 1024 + static_cast<std::size_t>((w + 3) / 4 * 4) * h);
    std::mt19937 rng(7);
    for (std::size_t i = 54; i < 54 + 1024; ++i) b[i] = static_cast<std::uint8_t>(rng());
    // Each 16x16 tile has one index from 0 to 11; about one pixel in ten draws an extra 0 to 2,
    // which breaks up the runs.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b[54 + 1024 + static_cast<std::size_t>(y) * ((w + 3) / 4 * 4) + x] =
                static_cast<std::uint8_t>((x / 16 + y / 16) % 12 + (rng() % 10 == 0 ? rng() % 3 : 0));
    b[0] = 'B';
    b[1] = 'M';
    // Low byte of the header's bit count. Fields not set here, width and height among them, stay
    // zero.
    b[28] = 8;
    return b;
}

void BM_LzssEncode(benchmark::State& state) {
    const auto input = paletteBitmapBytes(640, 480);
    for (auto _ : state) benchmark::DoNotOptimize(velk::archive::encodeLzss(input));
    // Counts uncompressed bytes, as the decode benchmarks do, so the rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_LzssEncode)->Unit(benchmark::kMillisecond);

void BM_LzssDecode(benchmark::State& state) {
    const auto input = paletteBitmapBytes(640, 480);
    const auto stream = velk::archive::encodeLzss(input);
    // Allocated once and reused, so the loop does not time this buffer's allocation.
    std::vector<std::uint8_t> out(input.size() + 20);
    for (auto _ : state) benchmark::DoNotOptimize(velk::archive::decodeLzss(stream, out));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    // Compressed size as a percentage of the input; lower means better packing.
    state.counters["ratio%"] = 100.0 * static_cast<double>(stream.size()) / static_cast<double>(input.size());
}
BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMicrosecond);

// Incompressible input: one literal per byte, the decoder's slowest path.
void BM_LzssDecodeRandom(benchmark::State& state) {
    std::vector<std::uint8_t> input(1 << 20);
    std::mt19937 rng(1);
    for (auto& c : input) c = static_cast<std::uint8_t>(rng());
    const auto stream = velk::archive::encodeLzss(input);
    std::vector<std::uint8_t> out(input.size() + 20);
    for (auto _ : state) benchmark::DoNotOptimize(velk::archive::decodeLzss(stream, out));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_LzssDecodeRandom)->Unit(benchmark::kMicrosecond);

void BM_SpbEncode(benchmark::State& state) {
    const Surface picture = scenePicture(640, 480);
    for (auto _ : state) benchmark::DoNotOptimize(velk::archive::encodeSpb(picture.view()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 640 * 480 * 3));
}
BENCHMARK(BM_SpbEncode)->Unit(benchmark::kMicrosecond);

void BM_SpbDecode640x480(benchmark::State& state) {
    const Surface picture = scenePicture(640, 480);
    const auto stream = velk::archive::encodeSpb(picture.view());
    // decodeSpb releases and recreates the target on every call, so that work is part of the
    // measured time.
    velk::picture::DibBitmap target;
    for (auto _ : state) {
        velk::archive::decodeSpb(stream, target);
        benchmark::DoNotOptimize(target.pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 640 * 480 * 3));
    state.counters["bytes"] = static_cast<double>(stream.size());
}
BENCHMARK(BM_SpbDecode640x480)->Unit(benchmark::kMicrosecond);

#ifdef VELK_BENCH_SPNG
std::vector<std::uint8_t> pngOf(const Surface& s) {
    // RGB rows top-down, as PNG holds them.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t* p = s.pixel(x, y);
            // Rows are packed without padding: at width 640, pixel (2, 1) starts at (640 + 2) * 3
            // = 1926.
            std::uint8_t* q = rgb.data() + (static_cast<std::size_t>(y) * s.width + x) * 3;
            // The surface stores blue first, PNG red first, hence the swap.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Must be set before encoding, or there is no internal buffer for spng_get_png_buffer to hand
    // over.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(s.width);
    ihdr.height = static_cast<std::uint32_t>(s.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    // SPNG_FMT_PNG means the pixels already match the header above; finalizing writes the closing
    // chunk.
    spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    int error = 0;
    void* data = spng_get_png_buffer(ctx, &size, &error);
    std::vector<std::uint8_t> png(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    // The caller owns the buffer from spng_get_png_buffer, so it is freed here, after the copy
    // into the vector.
    std::free(data);
    spng_ctx_free(ctx);
    return png;
}

void BM_PngDecode640x480(benchmark::State& state) {
    const auto png = pngOf(scenePicture(640, 480));
    std::vector<std::uint8_t> out(640 * 480 * 3);
    for (auto _ : state) {
        // A libspng context decodes a single image, so each iteration needs a new one and its
        // setup is timed too.
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, png.data(), png.size());
        spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGB8, 0);
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 640 * 480 * 3));
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_PngDecode640x480)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

// Stays outside the unnamed namespace because it defines the program's main.
BENCHMARK_MAIN();
