// The page's bridge and the host's command table must name the same commands
// with the same argument keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/dispatch.hpp"

namespace quorvane {
namespace {

// Collects what the command writes to standard output. A pipe that cannot open gives an empty
// string.
std::string run(const std::string& command) {
  // The deleter closes the pipe on return; unique_ptr does not call it for a null pointer.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

TEST(BridgeTable, PageAndHostAgreeNameByNameAndKeyByKey) {
  const std::string out = run(std::string("cd ") + QUORVANE_SOURCE_DIR + "/web && npx --no-install vite-node scripts/print-bridge-table.ts 2>/dev/null");
  // Text before the first bracket is dropped. Passing false makes a parse failure a discarded
  // value instead of an exception, and is_array() then rejects it.
  const auto page = nlohmann::json::parse(out.substr(out.find('[')), nullptr, false);
  ASSERT_TRUE(page.is_array()) << out;

  std::map<std::string, std::vector<std::string>> page_keys;
  for (const auto& row : page) {
    // emplace keeps the first row of a repeated command, so fresh turns false on the second.
    auto [it, fresh] = page_keys.emplace(row["command"].get<std::string>(), row["keys"].get<std::vector<std::string>>());
    EXPECT_TRUE(fresh) << "two bridge members send " << it->first;
  }
  std::map<std::string, std::vector<std::string>> host_keys;
  for (const auto& entry : command_table()) {
    std::vector<std::string> keys;
    for (auto key : entry.argument_keys()) keys.emplace_back(key);
    host_keys.emplace(std::string(entry.name), keys);
  }
  EXPECT_EQ(host_keys.size(), 41u);
  // Map order hides the order of commands, but the key vectors compare in order: swapping two keys
  // on one side fails.
  EXPECT_EQ(page_keys, host_keys);
}

}  // namespace
}  // namespace quorvane
