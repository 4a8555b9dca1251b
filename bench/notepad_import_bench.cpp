// Parses Notepad tab-state files at the import's limits: the largest file the
// import reads (32,000,000 bytes) filled with edit chunks that land at the far
// ends of a long text, or with millions of one-unit edits spread over a short
// one, plus the sizes once reported as slow. Each time is the median of the
// rounds, beside a plain copy of the same bytes in the same run; the memory is
// the most the process held above what it held before the parse.
//
//   quorvane_notepad_import_bench [rounds]

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "notepad_import/tab_state.hpp"
#include "support/notepad_state_writer.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quorvane::testing::EditChunkFixture;

// `units` of text, then one-unit edits alternating between the text's start and
// its end until the file holds `bytes` bytes (or `chunks` chunks).
std::string worst_case_file(std::size_t units, std::size_t bytes, std::size_t chunks) {
  quorvane::testing::TabStateFixture fixture;
  fixture.text.assign(units, u'x');
  fixture.recovery = 1;
  std::string file = quorvane::testing::tab_state_bytes(fixture);
  std::size_t length = units;
  for (std::size_t i = 0; i < chunks; ++i) {
    EditChunkFixture chunk;
    const bool at_start = i % 2 == 0;
    // Insert at one end, delete at the other, so the length stays put.
    chunk.position = at_start ? 0 : length - 1;
    chunk.deleted = at_start ? 0 : 1;
    chunk.inserted = at_start ? u"y" : u"";
    length += at_start ? 1 : -1;
    std::string encoded = quorvane::testing::edit_chunk_bytes(chunk);
    if (file.size() + encoded.size() > bytes) break;
    file += encoded;
  }
  return file;
}

// `units` of text, then edits that replace one unit at a spread of places,
// until the file holds `bytes` bytes: the most chunks the largest file holds.
std::string spread_edits_file(std::size_t units, std::size_t bytes) {
  quorvane::testing::TabStateFixture fixture;
  fixture.text.assign(units, u'x');
  std::string file = quorvane::testing::tab_state_bytes(fixture);
  std::uint64_t place = 0;
  for (;;) {
    place = (place + 7'919) % units;
    std::string encoded = quorvane::testing::edit_chunk_bytes({place, 1, u"y"});
    if (file.size() + encoded.size() > bytes) break;
    file += encoded;
  }
  return file;
}

// One figure of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// Lets the peak ("VmHWM") start again from what the process holds now.
bool reset_peak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class F>
double seconds(F&& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  // Large blocks from their own mappings, given back when freed, so that what the
  // process holds before a parse is what is live, not a heap kept from the last.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  struct Case {
    const char* what;
    std::size_t units, bytes, chunks;
  };
  const Case cases[] = {
      {"8.4 MB, 50,000 chunks", 4'000'000, 8'400'000, 50'000},
      {"17.8 MB, 200,000 chunks", 8'000'000, 17'800'000, 200'000},
      {"32 MB limit, chunks to the end", 8'000'000, quorvane::max_tab_state_bytes, ~std::size_t{0}},
      {"32 MB limit, one-unit edits", 1'000'000, quorvane::max_tab_state_bytes, 0},
  };
  for (const Case& c : cases) {
    const std::string file =
        c.chunks ? worst_case_file(c.units, c.bytes, c.chunks) : spread_edits_file(c.units, c.bytes);
    std::size_t chunk_count = 0;
    std::vector<double> parse, copy;
    long peak_kb = 0;
    for (int round = 0; round < rounds; ++round) {
      malloc_trim(0);
      const long before_kb = status_kb("VmRSS");
      const bool measured = reset_peak();
      parse.push_back(seconds([&] {
        auto record = quorvane::parse_tab_state(file);
        if (!record) {
          std::fprintf(stderr, "%s: %s\n", c.what, record.error().c_str());
          std::exit(1);
        }
        chunk_count = record->text.size();
      }));
      if (measured) peak_kb = std::max(peak_kb, status_kb("VmHWM") - before_kb);
      copy.push_back(seconds([&] {
        std::string again(file);
        if (again.size() != file.size()) std::exit(1);
      }));
    }
    std::printf("%-32s %10zu bytes  parse %8.3f s  copy %8.4f s  text %zu bytes  parse peak +%ld MB\n", c.what,
                file.size(), median(parse), median(copy), chunk_count, peak_kb / 1024);
  }
  return 0;
}
