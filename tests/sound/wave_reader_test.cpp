// SPDX-License-Identifier: MIT
// The chunk scan of the wave-file reader on its own.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/sound/wave_file.h"
#include "tests/sound/sound_support.h"

using namespace velk::testing;
using velk::sound::scanWave;
using velk::sound::WaveLayout;
using velk::sound::WaveScan;

namespace {

WaveScan scan(const std::string& bytes, WaveLayout& layout) {
    std::istringstream in(bytes);
    return scanWave(in, bytes.size(), layout);
}

TEST(WaveReader, FindsTheChunksAndCutsTheDataToTheFile) {
    WaveLayout l;
    ASSERT_EQ(scan(wavHeader(22050, 2, 16, 1000) + std::string(400, '\0'), l), WaveScan::Pcm);
    EXPECT_EQ(l.channels, 2);
    EXPECT_EQ(l.sampleRate, 22050u);
    EXPECT_EQ(l.dataOffset, 44u);
    EXPECT_EQ(l.dataBytes, 400u);  // declared 1000, the file holds 400
}

TEST(WaveReader, TheScanStartsOverAfterAMismatchedByte) {
    // "ffmt " is not found at its second byte: the scan drops the byte that
    // broke the match, as the original reader did.
    WaveLayout l;
    std::string s = wavHeader(kRate, 1, 16, 2);
    s.replace(12, 4, "ffmt");
    EXPECT_EQ(scan(s + "xx", l), WaveScan::Refused);
}

TEST(WaveReader, AFormatRecordLongerThanItsBufferKeepsItsFirst68Bytes) {
    std::string s = "RIFFxxxxWAVEfmt ";
    putLe(s, 200, 4);
    std::string record = wavHeader(kRate, 1, 16, 0).substr(20, 16);
    record += std::string(200 - 16, '\x7F');
    s += record + "data";
    putLe(s, 4, 4);
    s += "abcd";
    WaveLayout l;
    ASSERT_EQ(scan(s, l), WaveScan::Pcm);
    EXPECT_EQ(l.formatBytes, 200u);
    EXPECT_EQ(l.format[67], 0x7F);
    EXPECT_EQ(l.dataOffset, s.size() - 4);
}

}  // namespace
