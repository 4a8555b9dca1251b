#pragma once

#include <source_location>
#include <string>

namespace kesti_frame {

// The plug-in's error: the message alone is its text; the place it arose is
// kept for diagnostics only.
class FrameError {
 public:
  explicit FrameError(std::string message, std::source_location place = std::source_location::current())
      : message_(std::move(message)), place_(place) {}

  const std::string& text() const { return message_; }
  const std::source_location& place() const { return place_; }

 private:
  std::string message_;
  std::source_location place_;
};

// Wraps an error of the shell, recording the caller's place.
FrameError frame_error_from(std::string shell_error, std::source_location place = std::source_location::current());

inline constexpr const char* kNeedsNativeHandle = "native snap overlay requires Win32 window handle";

}  // namespace kesti_frame
