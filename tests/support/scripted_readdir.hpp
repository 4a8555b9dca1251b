#pragma once

#include <filesystem>

// The test binary is linked with --wrap=readdir, so every readdir of the host's
// own code passes through here and a test can make reads of one folder fail.
namespace quorvane::testing {

// From the `first`-th read of `folder` on (counting from 1), `count` reads fail
// with `error` without taking an entry; reads of other folders are untouched.
// Lasts until the scope ends.
class ScriptedReaddirFailure {
 public:
  ScriptedReaddirFailure(const std::filesystem::path& folder, int first, int count, int error);
  ~ScriptedReaddirFailure();
  ScriptedReaddirFailure(const ScriptedReaddirFailure&) = delete;
  ScriptedReaddirFailure& operator=(const ScriptedReaddirFailure&) = delete;

  // How many reads were made to fail so far.
  int delivered() const;
};

}  // namespace quorvane::testing
