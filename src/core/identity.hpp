#pragma once

#include "version.hpp"  // kVersion: the build's project version, the one version number

namespace quorvane {

// Who the product is, wherever it names itself.
inline constexpr const char* kProductName = "Quorvane";
inline constexpr const char* kIdentifier = "app.quorvane.desktop";
inline constexpr const char* kDescription = "Quorvane Windows Markdown editor";
inline constexpr const char* kPackageName = "quorvane";
// The label of the first window, the one every run starts with.
inline constexpr const char* kMainLabel = "main";

}  // namespace quorvane
