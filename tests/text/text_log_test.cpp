// SPDX-License-Identifier: MIT
// The text log's buffer: units, line ends and page markers, and its limits.
#include "engine/text/text_log.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/text/text_module.h"
#include "tests/support/engine_fixture.h"

namespace velk::text {
namespace {

// A run has started: the log holds its first page marker.
class TextLogTest : public velk::testing::EngineFixture {
protected:
    TextLogTest() { resetTextRun(e); }
    TextLog& log() { return e.text.log; }
};

TEST_F(TextLogTest, RecordsUnitsLineEndsAndOneMarkerPerPage) {
    logUnit(e, "\x82\xa0");
    logLineEnd(e);
    logPageBreak(e);
    logPageBreak(e);  // no empty page between two markers
    logUnit(e, "ab");
    EXPECT_EQ(textLogContents(e), std::string("\x01\x82\xa0\n\x01" "ab"));
}

TEST_F(TextLogTest, NothingIsWrittenWhileLoggingIsOff) {
    log().loggingOn = false;
    flushTextLog(e);
    logUnit(e, "ab");
    logPageBreak(e);
    EXPECT_EQ(textLogContents(e), "");
}

TEST_F(TextLogTest, AMarkerPastTheRefillPointEmptiesTheLog) {
    for (int i = 0; i < 4300; ++i) logUnit(e, "ab");  // 8601 bytes with the first marker
    logPageBreak(e);
    EXPECT_EQ(textLogContents(e), "\x01");
    EXPECT_EQ(log().buffer[kTextLogBytes], 0);
    EXPECT_EQ(log().buffer[kTextLogBytes - 1], ' ');
}

TEST_F(TextLogTest, APageLongerThanTheBufferStopsAtItsEnd) {
    for (int i = 0; i < 6000; ++i) logUnit(e, "ab");
    EXPECT_EQ(log().writePosition, kTextLogBytes - 1);  // the marker, then 4999 whole units
    logLineEnd(e);
    logLineEnd(e);
    EXPECT_EQ(log().writePosition, kTextLogBytes);
    EXPECT_EQ(log().buffer[kTextLogBytes], 0);
    logPageBreak(e);
    EXPECT_EQ(textLogContents(e), "\x01");
}

TEST_F(TextLogTest, ARunStartsAFreshLogWithLoggingOn) {
    logUnit(e, "ab");
    log().loggingOn = false;
    resetTextRun(e);
    EXPECT_TRUE(log().loggingOn);
    EXPECT_EQ(textLogContents(e), "\x01");
}

}  // namespace
}  // namespace velk::text
