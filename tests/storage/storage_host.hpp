#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "app/app_config.hpp"
#include "app/dispatch.hpp"
#include "platform/task_runtime.hpp"
#include "storage/store.hpp"
#include "support/fake_shell.hpp"
#include "support/temp_folder.hpp"
#include "support/scripted_dialogs.hpp"
#include "windows/hub.hpp"

namespace quorvane::storage_tests {

namespace fs = std::filesystem;

using TempFolder = testing::TempFolder;

using testing::read_bytes;
using testing::write_bytes;

// The application on the fake shell with a real store in a temporary folder,
// scripted dialogs and the real command table.
struct StorageHost {
  TempFolder folder;
  testing::FakeShell shell;
  platform::TaskRuntime runtime{2, 4};
  AssetTableRecord assets{};
  AppContext context{{}, {}, std::nullopt, EmbeddedAssets(assets), {}};
  testing::ScriptedDialogs dialogs;
  App app{shell, runtime, context, {}, &dialogs};
  std::shared_ptr<Store> store;

  StorageHost() {
    auto opened = open_store(folder.path() / "quorvane.sqlite");
    if (!opened) throw std::runtime_error(opened.error());
    store = *opened;
    app.state.manage(store);
    app.state.manage(std::make_shared<Hub>(initial_hub_state()));
    shell.add_window("main");
    shell.set_command_handler([this](platform::Invocation& inv) { return dispatch_command(app, inv); });
  }
  ~StorageHost() { runtime.join(); }

  testing::FakeShell::Result invoke(const std::string& command, platform::Json args = platform::Json::object()) {
    return shell.invoke("main", command, std::move(args));
  }
  // The answer's exact JSON text, or "error: <message>".
  std::string answer(const std::string& command, platform::Json args = platform::Json::object()) {
    auto result = invoke(command, std::move(args));
    if (result.answers != 1) return "answered " + std::to_string(result.answers) + " times";
    return result.answer.ok ? result.answer.json_text() : "error: " + result.answer.error;
  }

  // Runs one statement on the store; a failure fails the test.
  void exec(std::string_view sql, StoreParams params = {}) {
    auto done = store->with([&](StoreConnection& db) { return db.execute(sql, params); });
    ASSERT_TRUE(done) << done.error();
  }
  std::optional<std::string> query(std::string_view sql) {
    auto row = store->with([&](StoreConnection& db) { return db.query_text(sql); });
    if (!row) ADD_FAILURE() << row.error();
    return row ? *row : std::nullopt;
  }
  std::vector<std::string> query_all(std::string_view sql) {
    auto rows = store->with([&](StoreConnection& db) { return db.query_texts(sql); });
    if (!rows) ADD_FAILURE() << rows.error();
    return rows ? *rows : std::vector<std::string>();
  }
  // Breaks the store's lock for good, as an unexpected failure inside an operation would.
  void poison_store() {
    try {
      (void)store->with([](StoreConnection&) -> int { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
  }
};

}  // namespace quorvane::storage_tests
