#include "platform/startup_trace.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane::platform {
namespace {

std::int64_t now_ns(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Each test runs in a process of its own, so the trace reads the variable set here.
TEST(StartupTrace, WritesHostAndPageMarksOnOneClockAndDropsMalformedPageMarks) {
  auto path = std::filesystem::temp_directory_path() / ("startup-trace-" + std::to_string(::getpid()) + ".tsv");
  std::filesystem::remove(path);
  ::setenv(startup_trace::kVariable, path.c_str(), 1);
  ASSERT_TRUE(startup_trace::enabled());

  startup_trace::mark("host");
  const double epoch_ms = static_cast<double>(now_ns(CLOCK_REALTIME)) / 1e6;
  startup_trace::page_message("page " + std::to_string(epoch_ms));
  for (const char* bad : {"nothing", "two words 12", "x 12abc", "x nan", "x inf", " 12", "x "})
    startup_trace::page_message(bad);

  std::ifstream in(path);
  std::vector<std::pair<std::string, std::int64_t>> lines;
  for (std::string name, ns; std::getline(in, name, '\t') && std::getline(in, ns);) lines.emplace_back(name, std::stoll(ns));
  std::filesystem::remove(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, "host");
  EXPECT_EQ(lines[1].first, "page");
  // The page's wall-clock mark lands beside the host's monotonic one, not an epoch away.
  EXPECT_LT(std::llabs(lines[1].second - lines[0].second), std::chrono::nanoseconds(std::chrono::minutes(1)).count());
}

}  // namespace
}  // namespace quorvane::platform
