// The text log's buffer: units, line ends and page markers, and its limits.
#include "engine/text/text_log.h"

#include <gtest/gtest.h>

#include <string>

namespace velk::text {
namespace {

class TextLogTest : public ::testing::Test {
protected:
    void SetUp() override { resetTextLogRun(); }
};

TEST_F(TextLogTest, RecordsUnitsLineEndsAndOneMarkerPerPage) {
    logUnit("\x82\xa0");
    logLineEnd();
    logPageBreak();
    logPageBreak();  // no empty page between two markers
    logUnit("ab");
    EXPECT_EQ(textLogContents(), std::string("\x01\x82\xa0\n\x01" "ab"));
}

TEST_F(TextLogTest, NothingIsWrittenWhileLoggingIsOff) {
    textLog.loggingOn = false;
    flushTextLog();
    logUnit("ab");
    logPageBreak();
    EXPECT_EQ(textLogContents(), "");
}

TEST_F(TextLogTest, AMarkerPastTheRefillPointEmptiesTheLog) {
    for (int i = 0; i < 4300; ++i) logUnit("ab");  // 8601 bytes with the first marker
    logPageBreak();
    EXPECT_EQ(textLogContents(), "\x01");
    EXPECT_EQ(textLog.buffer[kTextLogBytes], 0);
    EXPECT_EQ(textLog.buffer[kTextLogBytes - 1], ' ');
}

TEST_F(TextLogTest, APageLongerThanTheBufferStopsAtItsEnd) {
    for (int i = 0; i < 6000; ++i) logUnit("ab");
    EXPECT_EQ(textLog.writePosition, kTextLogBytes - 1);  // the marker, then 4999 whole units
    logLineEnd();
    logLineEnd();
    EXPECT_EQ(textLog.writePosition, kTextLogBytes);
    EXPECT_EQ(textLog.buffer[kTextLogBytes], 0);
    logPageBreak();
    EXPECT_EQ(textLogContents(), "\x01");
}

}  // namespace
}  // namespace velk::text
