/*
 * Wraps an HTML text in a small document behind a header of byte offsets. The offsets are sums of
 * lengths worked out before any output is written, so nothing in the header is patched afterwards.
 */
#include "platform/html_format_envelope.hpp"

#include <cstdio>

namespace quorvane::platform {

namespace {

// Fixed-width offsets keep the header's length independent of the values.
std::string offset_field(std::size_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%010zu", value);
  return digits;
}

}  // namespace

std::string html_format_envelope(std::string_view html) {
  constexpr std::string_view kBefore = "<html>\r\n<body>\r\n<!--StartFragment-->";
  constexpr std::string_view kAfter = "<!--EndFragment-->\r\n</body>\r\n</html>";
  const std::string zero = offset_field(0);
  // Zeros print in ten digits just like the real offsets, so the size measured here, 105 bytes,
  // also holds for the final header.
  const std::size_t header_size =
      std::string("Version:0.9\r\nStartHTML:" + zero + "\r\nEndHTML:" + zero + "\r\nStartFragment:" + zero +
                  "\r\nEndFragment:" + zero + "\r\n")
          .size();
  const std::size_t start_fragment = header_size + kBefore.size();
  const std::size_t end_fragment = start_fragment + html.size();
  // With five bytes of html the fragment runs from 141 to 146 and the document ends at 182, the
  // length of the whole output.
  const std::size_t end_html = end_fragment + kAfter.size();

  std::string out = "Version:0.9\r\nStartHTML:" + offset_field(header_size) + "\r\nEndHTML:" + offset_field(end_html) +
                    "\r\nStartFragment:" + offset_field(start_fragment) + "\r\nEndFragment:" +
                    offset_field(end_fragment) + "\r\n";
  out.reserve(end_html);
  out += kBefore;
  out += html;
  out += kAfter;
  return out;
}

}  // namespace quorvane::platform
