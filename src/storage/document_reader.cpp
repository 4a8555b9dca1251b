#include "storage/document_reader.hpp"

#include <algorithm>
#include <cstring>

#include "platform/files.hpp"
#include "platform/sha256.hpp"
#include "storage/document_text.hpp"
#include "storage/fill_progress.hpp"

namespace quorvane {

namespace {

// From this size on, hashing and decoding each run on a helper thread beside
// the reading: SHA-256 alone takes about as long as reading and decoding
// together. Smaller files stay on the caller's thread.
constexpr std::size_t parallel_from = 1 << 20;
constexpr std::size_t chunk_size = 1 << 20;

std::expected<FileText, std::string> from_decoded(std::expected<DecodedText, std::string> decoded,
                                                  std::string buffer, std::string revision) {
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  FileText text;
  text.markdown = std::move(buffer);
  text.markdown.assign(decoded->text);  // reuses the buffer when it is large enough
  text.saved_markdown = std::move(decoded->text);
  text.encoding = std::move(decoded->encoding);
  text.line_ending = std::move(decoded->line_ending);
  text.revision = std::move(revision);
  return text;
}

// For a file that changed size while it was read: all of it, one step at a time.
std::expected<FileText, std::string> read_whole(const std::string& path) {
  auto bytes = platform::read_all(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string revision = platform::sha256_hex(*bytes);
  auto decoded = decode_document_bytes(*bytes);
  return from_decoded(std::move(decoded), std::move(*bytes), std::move(revision));
}

}  // namespace

std::expected<FileText, std::string> read_file_text(const std::string& path) {
  auto file = platform::RegularFile::open(path);
  if (!file) return std::unexpected(std::move(file.error()));
  const std::size_t size = file->size_at_open();
  std::string bytes;
  bytes.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });  // filled by the reads below
  char* const base = bytes.data();

  FillProgress read_progress;
  FillProgress hash_progress;
  platform::Sha256 hash;
  DocumentDecoder decoder(size);
  const bool parallel = size >= parallel_from;

  auto hashed = run_beside(parallel, [&] {
    read_progress.follow([&](std::size_t from, std::size_t to, bool done) {
      hash.update({base + from, to - from});
      done ? hash_progress.finish(to) : hash_progress.publish(to);
    });
  });

  // Decoded UTF-8 never runs ahead of its input, so it is copied back into
  // the raw buffer behind the hasher: the buffer becomes the document's text
  // without a further copy at the end.
  std::size_t copied = 0;
  auto copy_back = [&](std::size_t hashed_to) {
    if (!decoder.trails_input()) return;
    const std::string_view text = decoder.decoded();
    const std::size_t upto = std::min(text.size(), hashed_to);
    if (upto <= copied) return;
    std::memcpy(base + copied, text.data() + copied, upto - copied);
    copied = upto;
  };
  auto decoded = run_beside(parallel, [&] {
    bool ok = true;
    read_progress.follow([&](std::size_t, std::size_t to, bool done) {
      if (ok || done) ok = decoder.advance({base, to}, done);
      if (ok) copy_back(hash_progress.filled());
    });
    if (ok) hash_progress.follow([&](std::size_t, std::size_t to, bool) { copy_back(to); });
    return ok;
  });

  std::size_t filled = 0;
  std::expected<std::size_t, std::string> got = 0;
  while (filled < size) {
    const std::size_t want = std::min(chunk_size, size - filled);
    got = file->read(base + filled, want);
    if (!got) break;
    filled += *got;
    if (*got < want) break;
    read_progress.publish(filled);
  }
  read_progress.finish(filled);
  hashed.get();
  const bool ok = decoded.get();
  if (!got) return std::unexpected(std::move(got.error()));

  if (filled == size) {
    char probe = 0;
    auto more = file->read(&probe, 1);
    if (!more) return std::unexpected(std::move(more.error()));
    if (*more > 0) return read_whole(path);
  }
  if (!ok) return std::unexpected(decoder.error());

  const bool in_place = decoder.trails_input();
  DecodedText text = decoder.take();
  if (in_place && copied == text.text.size()) {
    bytes.resize(copied);
    FileText out{std::move(bytes), std::move(text.text), std::move(text.encoding), std::move(text.line_ending),
                 hash.hex()};
    return out;
  }
  return from_decoded(std::move(text), std::move(bytes), hash.hex());
}

}  // namespace quorvane
