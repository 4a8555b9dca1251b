#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Encoding and line-ending names as a Document carries them.
inline constexpr std::string_view encoding_utf8 = "UTF-8";
inline constexpr std::string_view encoding_utf8_bom = "UTF-8 BOM";
inline constexpr std::string_view encoding_utf16_le = "UTF-16 LE";
inline constexpr std::string_view encoding_utf16_be = "UTF-16 BE";
inline constexpr std::string_view line_ending_lf = "LF";
inline constexpr std::string_view line_ending_crlf = "CRLF";
inline constexpr std::string_view line_ending_cr = "CR";

inline constexpr std::string_view utf16_incomplete_message = "The UTF-16 document has an incomplete character.";
inline constexpr std::string_view utf16_invalid_message = "The document contains invalid UTF-16 text.";
inline constexpr std::string_view not_utf8_message =
    "This file is not valid UTF-8 or BOM-marked UTF-16. Its contents were not changed.";

// A file's text as the editor holds it: LF breaks only, with the encoding and
// line-ending style it was found in.
struct DecodedText {
  std::string text;
  std::string encoding;
  std::string line_ending;
};

// Decodes a file while it is being read: chooses the encoding by the
// byte-order mark, decodes strictly, detects the line-ending style and
// normalises to LF, in one pass over the bytes.
class DocumentDecoder {
 public:
  // `max_input` is the most bytes advance() will ever be given.
  explicit DocumentDecoder(std::size_t max_input);

  // Decodes as far as `bytes` (every byte of the file so far; each call
  // passes a longer or equal prefix) allows; `complete` says they are the
  // whole file. Returns false once the file cannot decode.
  bool advance(std::string_view bytes, bool complete);

  // The failure text; final once a complete advance has failed (an odd
  // UTF-16 length outranks an earlier bad surrogate).
  const std::string& error() const { return error_; }

  // The text decoded so far.
  std::string_view decoded() const { return {out_.data(), written_}; }

  // Whether the text decoded so far is never longer than the input read so
  // far (UTF-8: every decoded byte comes from an input byte at or after it).
  bool trails_input() const { return kind_ == Kind::utf8 || kind_ == Kind::utf8_bom; }

  // After a successful complete advance.
  DecodedText take();

 private:
  enum class Kind { undecided, utf8, utf8_bom, utf16_le, utf16_be };

  std::size_t max_input_;
  Kind kind_ = Kind::undecided;
  std::size_t read_ = 0;
  std::string out_;
  std::size_t written_ = 0;
  bool crlf_ = false;
  bool cr_ = false;
  std::string error_;
};

// The whole file at once.
std::expected<DecodedText, std::string> decode_document_bytes(std::string_view bytes);

// The bytes of a file holding `text`: normalised, converted to `line_ending`
// and encoded with the mark of `encoding`. Unknown names mean LF and UTF-8.
std::string encode_document_text(std::string_view text, std::string_view encoding, std::string_view line_ending);

// When `text` goes to the file unchanged after a byte-order mark (UTF-8 with
// LF breaks and no CR in it), that mark (empty for plain UTF-8); otherwise
// nothing, and encode_document_text must convert it.
std::optional<std::string_view> verbatim_mark(std::string_view text, std::string_view encoding,
                                              std::string_view line_ending);

// CR LF pairs, then lone CRs, become LF.
std::string normalize_line_endings(std::string_view text);

// 16-bit code units from pairs of bytes (an odd last byte is ignored).
std::vector<char16_t> decode_utf16_units(std::string_view bytes, bool little_endian);

}  // namespace quorvane
