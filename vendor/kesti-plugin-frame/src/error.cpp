/*
 * Builds the plug-in's error from the shell's text and the place passed in, by default the call
 * site.
 */
#include "kesti-plugin-frame/src/error.hpp"

namespace kesti_frame {

FrameError frame_error_from(std::string shell_error, std::source_location place) {
  return FrameError(std::move(shell_error), place);
}

}  // namespace kesti_frame
