#pragma once

#include <cstdint>
#include <string_view>

// Start-up marks for the bench (bench/startup_path.mjs). Only when the environment
// variable QUORVANE_STARTUP_TRACE names a file is each mark appended to it, one line
// "name<TAB>nanoseconds of CLOCK_MONOTONIC"; otherwise every call returns at once.
namespace quorvane::platform::startup_trace {

inline constexpr const char* kVariable = "QUORVANE_STARTUP_TRACE";

bool enabled();
// Any thread.
void mark(std::string_view name);
// A mark the page took on its wall clock (milliseconds since the epoch, as
// performance.timeOrigin + performance.now() give it), written on the monotonic clock.
void page_mark(std::string_view name, double epoch_ms);
// "name epoch_ms" as the page sends it; anything else is ignored.
void page_message(std::string_view text);

}  // namespace quorvane::platform::startup_trace
