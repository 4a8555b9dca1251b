#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class Store;

// The wall clock the list is ordered by; tests hand in their own.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Whole milliseconds since 1970, truncated; a time before 1970 is a failure.
std::expected<std::int64_t, std::string> unix_time_millis(std::chrono::system_clock::time_point time);

// Puts the path, exactly as given, at the top of the list. The clock is read
// before the store's lock is taken. An empty clock is the system clock.
std::expected<void, std::string> store_remember_file(Store& store, std::string_view path, const WallClock& clock = {});

// Every remembered path, newest first, equal times in byte order of the path;
// a stored path that is not valid UTF-8 is left out.
std::expected<std::vector<std::string>, std::string> recent_files(Store& store);

std::expected<void, std::string> clear_recent_files(Store& store);

}  // namespace quorvane
