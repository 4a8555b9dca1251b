/*
 * Appends timed marks to a trace file that is opened on first use and then stays open. Native
 * marks read the monotonic clock directly; page messages are parsed, checked and moved from wall
 * time to monotonic time, and both end in the same locked write.
 */
#include "platform/startup_trace.hpp"

#include <time.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace quorvane::platform::startup_trace {

namespace {

std::int64_t clock_ns(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Trace {
  std::mutex mutex;
  std::FILE* file = nullptr;
  Trace() {
    const char* path = std::getenv(kVariable);
    if (path && *path) file = std::fopen(path, "a");
  }
};

Trace& trace() {
  // Built once even when threads race for it. The variable is read only then, and a failed open
  // leaves tracing off.
  static Trace instance;
  return instance;
}

void write(std::string_view name, std::int64_t monotonic_ns) {
  Trace& t = trace();
  if (!t.file) return;
  std::lock_guard lock(t.mutex);
  std::fprintf(t.file, "%.*s\t%lld\n", static_cast<int>(name.size()), name.data(),
               static_cast<long long>(monotonic_ns));
  std::fflush(t.file);
}

}  // namespace

bool enabled() { return trace().file != nullptr; }

void mark(std::string_view name) {
  if (enabled()) write(name, clock_ns(CLOCK_MONOTONIC));
}

void page_mark(std::string_view name, double epoch_ms) {
  if (!enabled()) return;
  // Both clocks read together, so the page's wall-clock time maps onto the monotonic one.
  const std::int64_t monotonic = clock_ns(CLOCK_MONOTONIC);
  const std::int64_t wall = clock_ns(CLOCK_REALTIME);
  // With the monotonic clock at 5000 ms and the wall clock at 90200 ms, a page time of 90000 ms is
  // 200 ms old and is written as 4800 ms.
  write(name, monotonic - (wall - static_cast<std::int64_t>(epoch_ms * 1e6)));
}

void page_message(std::string_view text) {
  // Splits at the last space: "a b 5" gives the name "a b", which the character check below
  // refuses for its space.
  const auto space = text.rfind(' ');
  if (space == std::string_view::npos || space == 0) return;
  const std::string_view name = text.substr(0, space), number = text.substr(space + 1);
  double epoch_ms = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), epoch_ms);
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(epoch_ms)) return;
  for (char c : name)
    if (c < '!' || c > '~') return;  // one word of printable ASCII: the trace stays one mark a line
  page_mark(name, epoch_ms);
}

}  // namespace quorvane::platform::startup_trace
