#pragma once

#include <sstream>
#include <string>

namespace quorvane {

// g++ 12 has no <format>; this joins the pieces with stream formatting.
template <class... Parts>
std::string str_cat(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

}  // namespace quorvane
