// Reads a generated Markdown file into a Document and writes it back, timed
// against `openssl dgst -sha256` and `cat` of the same file in the same run,
// with the peak memory of a read.
//
//   quorvane_document_bench [MiB] [folder]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <expected>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "storage/document_file.hpp"
#include "storage/document_text.hpp"

// posix_spawnp receives this unchanged, so the timed tools run with the same environment as the
// bench itself.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// An odd count gives the median a true middle sample: index 3 of seven sorted times.
constexpr int rounds = 7;

// Markdown with headings, lists, code, tables and some non-ASCII text,
// written in 1 MiB pieces so that generating it costs no memory.
void generate(const fs::path& path, std::size_t size, bool crlf, bool utf16) {
  static const char* const blocks[] = {
      "# Chapter heading\n\n",
      "A paragraph of ordinary prose that wraps across a line or two, with *emphasis*, **strong text**, "
      "`inline code` and a [link](https://example.com/page).\n\n",
      "- first item\n- second item with caf\xC3\xA9 and na\xC3\xAFve\n- third item \xE2\x80\x94 dash\n\n",
      "```cpp\nint main() { return 0; }\n```\n\n",
      "| a | b |\n|---|---|\n| 1 | 2 |\n\n",
      "> A quotation with an emoji \xF0\x9F\x98\x80 and \xE2\x82\xAC.\n\n",
  };
  // The fixed seed makes the same build produce the same block sequence for a given size, so
  // results from separate runs stay comparable.
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(blocks) - 1);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::exit(2);
  const std::string encoding = utf16 ? "UTF-16 LE" : "UTF-8";
  const std::string ending = crlf ? "CRLF" : "LF";
  std::size_t written = 0;
  bool first = true;
  while (written < size) {
    std::string piece;
    while (piece.size() < (1u << 20)) piece += blocks[pick(rng)];
    // The limit is checked on encoded bytes, not on the piece: ASCII doubles in UTF-16, so a 1 MiB
    // piece can add about 2 MiB to the file.
    std::string bytes = quorvane::encode_document_text(piece, encoding, ending);
    if (!first && utf16) bytes.erase(0, 2);  // one mark at the start only
    first = false;
    // The loop condition keeps written below size here, so the subtraction cannot wrap. A trim
    // that removes extra bytes leaves a small gap, which the next pass fills from the start of a
    // new block; the blocks all start with ASCII.
    if (bytes.size() > size - written) {
      // Never cut a UTF-8 sequence or a UTF-16 pair at the end of the file.
      bytes.resize(size - written);
      if (utf16) {
        bytes.resize(bytes.size() & ~std::size_t{1});
        // In little-endian order the last byte is the high half of a unit, and high surrogates run
        // from 0xD800 to 0xDBFF, so masking with 0xFC gives 0xD8. The emoji is D83D DE00: a cut
        // between the two units drops D83D as well.
        if (bytes.size() >= 2 && (static_cast<unsigned char>(bytes.back()) & 0xFC) == 0xD8) bytes.resize(bytes.size() - 2);
      } else {
        while (!bytes.empty() && (static_cast<unsigned char>(bytes.back()) & 0x80)) bytes.pop_back();
      }
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    written += bytes.size();
    // Trimming can leave nothing, as when one byte remains for UTF-16; written would then stop
    // growing and the loop would not end.
    if (bytes.empty()) break;
  }
  std::fclose(out);
}

double seconds(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a tool found through PATH and waits for it, so a timing around this call includes process
// start and exit. A failed spawn ends the bench with 3, and a non-zero exit or a signal ends it
// with 4, so a failed tool does not count as a fast one.
void run(std::vector<std::string> argv, const std::string& stdout_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The redirection applies to descriptor 1 of the child; the bench's own output stays where it
  // was.
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which is this function's own copy and must stay
  // unchanged until the spawn returns.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) std::exit(3);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(4);
}

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty, since
// the middle element is read without a check.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Linux reports this in KiB. It is a high-water mark for the whole process and does not fall when
// memory is freed.
long max_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Variant {
  const char* label;
  bool crlf;
  bool utf16;
};

// Generates one file, warms up with a read, then takes all timings in turn within each round, so
// that a slow spell of the machine touches every figure and not just one.
void measure(const fs::path& folder, std::size_t size, const Variant& variant, bool report_memory) {
  const fs::path file = folder / "bench.md";
  generate(file, size, variant.crlf, variant.utf16);
  const double mib = static_cast<double>(fs::file_size(file)) / (1 << 20);

  if (report_memory) {
    // First thing after generating, so the process peak belongs to this read.
    long before = max_rss_kib();
    auto document = quorvane::read_document(file.string());
    if (!document) std::exit(5);
    long after = max_rss_kib();
    std::printf("read peak memory: %.1f MiB resident (%.1f MiB before the read, +%.1f MiB), %.2fx the file\n",
                after / 1024.0, before / 1024.0, (after - before) / 1024.0, (after - before) / 1024.0 / mib);
  }

  // This document feeds the first write; later rounds use the one that the previous write
  // returned.
  auto document = quorvane::read_document(file.string());
  if (!document) std::exit(5);
  const std::string copy = (folder / "copy.md").string();
  std::vector<double> openssl, cat, flushed_copy, reads, writes;
  for (int round = 0; round < rounds; ++round) {
    openssl.push_back(seconds([&] { run({"openssl", "dgst", "-sha256", file.string()}, "/dev/null"); }));
    // Copies are removed at once so that their writeback does not slow what follows.
    cat.push_back(seconds([&] { run({"cat", file.string()}, copy); }));
    fs::remove(copy);
    // dd flushes its copy before it exits, while cat may leave data in the page cache, so writes
    // get a baseline that includes the disk.
    flushed_copy.push_back(seconds([&] {
      run({"dd", "if=" + file.string(), "of=" + copy, "bs=1M", "conv=fsync", "status=none"}, "/dev/null");
    }));
    fs::remove(copy);
    // Results are released outside the timed part.
    std::expected<quorvane::Document, std::string> result;
    reads.push_back(seconds([&] { result = quorvane::read_document(file.string()); }));
    if (!result) std::exit(6);
    result = {};
    // The save command owns its document argument and hands it over.
    writes.push_back(seconds([&] { result = quorvane::write_document(std::move(*document), file.string(), false); }));
    if (!result) {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      std::exit(7);
    }
    // The write consumed the document, so its result takes that place. Without the swap the next
    // round would write a moved-from document.
    std::swap(document, result);
  }
  const double o = median(openssl), c = median(cat), d = median(flushed_copy), r = median(reads), w = median(writes);
  std::printf("%s, %.1f MiB: openssl dgst %.1f ms, cat %.1f ms, dd conv=fsync %.1f ms\n", variant.label, mib, o * 1e3,
              c * 1e3, d * 1e3);
  std::printf("  read  %6.1f ms = %.2fx openssl, %.2fx cat\n", r * 1e3, r / o, r / c);
  std::printf("  write %6.1f ms = %.2fx openssl, %.2fx cat, %.2fx dd conv=fsync\n", w * 1e3, w / o, w / c, w / d);
  fs::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t size = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64) << 20;
  // mkdtemp replaces the six X characters in place, which is why the pattern is a mutable string
  // and is read back as the folder afterwards.
  std::string pattern = (argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path()) / "document-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return 2;
  const fs::path folder = pattern;

  std::printf("medians of %d rounds; read = read_document, write = write_document over the same file\n", rounds);
  const Variant variants[] = {{"UTF-8 LF", false, false}, {"UTF-8 CRLF", true, false}, {"UTF-16 LE CRLF", true, true}};
  // Memory is reported for the first variant alone: later ones would start from a peak already
  // raised by earlier reads.
  for (std::size_t i = 0; i < std::size(variants); ++i) measure(folder, size, variants[i], i == 0);
  fs::remove_all(folder);
  return 0;
}
