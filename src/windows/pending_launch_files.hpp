#pragma once

#include <string>
#include <vector>

#include "core/guarded.hpp"

namespace quorvane {

// One file waiting for the page of the window with that label.
struct LaunchFilePair {
  std::string label;
  std::string path;

  bool operator==(const LaunchFilePair&) const = default;
};

// The launch-file queue, in the order the files were queued. Held only while
// the list changes: no file is read and no window touched under it.
class PendingLaunchFiles final : public Guarded<std::vector<LaunchFilePair>> {
 public:
  using Guarded<std::vector<LaunchFilePair>>::Guarded;
};

}  // namespace quorvane
