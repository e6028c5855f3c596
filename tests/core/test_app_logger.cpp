// The application logger's line form.
#include <regex>

#include <gtest/gtest.h>

#include "core/app_logger.h"

// regex_match has to cover the whole string, so a trailing newline or extra prefix in the returned
// line would fail here. The warning and error checks look only for the tail, since the time stamp
// form is already pinned by the first line.
TEST(AppLogger, LineForm) {
    const auto line = vlx::core::format_log_line(QtInfoMsg, "vlx", "hello").toStdString();
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \[INFO\] vlx: hello)")))
        << line;
    const auto warn = vlx::core::format_log_line(QtWarningMsg, "vlx", "x").toStdString();
    EXPECT_NE(warn.find("[WARNING] vlx: x"), std::string::npos);
    // Qt's critical level is written as ERROR, not under its Qt name.
    const auto err = vlx::core::format_log_line(QtCriticalMsg, "vlx", "x").toStdString();
    EXPECT_NE(err.find("[ERROR] vlx: x"), std::string::npos);
}

TEST(AppLogger, SetupIsIdempotentAndGreetsEachTime) {
    testing::internal::CaptureStderr();
    vlx::core::setup_logging();
    vlx::core::setup_logging();
    qCDebug(vlx_log) << "dropped";
    const std::string out = testing::internal::GetCapturedStderr();
    size_t count = 0;
    // The loop's ++pos steps past the start of the last match; without it find would return the
    // same greeting forever.
    for (size_t pos = 0; (pos = out.find("[INFO] vlx: Logging initialized for Velmora Kestrin", pos)) != std::string::npos; ++pos)
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out.find("dropped"), std::string::npos);
}

TEST(AppLogger, AreaDiagnosticsShareTheLineFormUnderTheirOwnNames) {
    vlx::core::setup_logging();
    testing::internal::CaptureStderr();
    qCWarning(lcStock) << "a lot is no record";
    qCInfo(lcCore) << "the file holds the commit";
    qCDebug(lcFinance) << "dropped";
    const std::string out = testing::internal::GetCapturedStderr();
    // The \n in the pattern proves that the message ends its line and nothing is added after it.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\d\d:\d\d,\d{3} \[WARNING\] vlx\.stock: a lot is no record\n)")))
        << out;
    EXPECT_NE(out.find("[INFO] vlx.core: the file holds the commit\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("dropped"), std::string::npos);
}
