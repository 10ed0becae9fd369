/*
 * Checks that the log counts its users, sends messages to the callbacks while one is left, and
 * then falls back to the standard streams.
 */
#include <qv/log.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string received;

template <char Mark>
void receive(const char* format, va_list arguments)
{
    char line[64];
    std::vsnprintf(line, sizeof line, format, arguments);
    received += Mark + std::string(line);
}

void logEveryLevel()
{
    for (int level = -1; level <= 3; ++level)
        qv_log(level, "<%d>", level);
}

TEST(Log, KeepsItsCallbacksUntilTheLastUserLeaves)
{
    const qv_log_callbacks callbacks{receive<'i'>, receive<'e'>, nullptr};
    EXPECT_EQ(qv_log_init(nullptr), QV_ERR_ARGUMENT);
    qv_log_deinit(); // without a user: must not count below zero
    ASSERT_EQ(qv_log_init(&callbacks), QV_OK);
    ASSERT_EQ(qv_log_init(&callbacks), QV_OK);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    qv_log_deinit();
    // One of two users is left. Level 2 has a null callback and is dropped, and levels -1 and 3
    // lead nowhere.
    logEveryLevel();
    qv_log_deinit();
    // Now without users: level 0 goes to stderr, 1 and 2 to stdout, each with a newline added.
    logEveryLevel();

    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<1>\n<2>\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<0>\n");
    EXPECT_EQ(received, "e<0>i<1>");
}

} // namespace
