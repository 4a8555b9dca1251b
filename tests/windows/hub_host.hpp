/*
 * Gives tests a whole application to call commands on, with builders for the documents, sessions
 * and hub operations they pass in. A command goes from invoke through the shell to the handler set
 * in the constructor, and works on the same hub and store that with_hub, window_rows and
 * legacy_row read directly. A test can therefore arrange state behind the commands' back, run one,
 * and compare its answer with what was really stored.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_config.hpp"
#include "app/dispatch.hpp"
#include "app/startup.hpp"
#include "windows/pending_launch_files.hpp"
#include "core/records_json.hpp"
#include "platform/task_runtime.hpp"
#include "storage/recovery.hpp"
#include "storage/store.hpp"
#include "support/fake_shell.hpp"
#include "support/temp_folder.hpp"
#include "window_chrome/tab_preview_state.hpp"
#include "windows/hub.hpp"

namespace quorvane::hub_testing {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;

// Where the fake shell reports every window that a test opens.
inline constexpr platform::WindowGeometry kPlacement{.x = 100, .y = 50, .width = 1000, .height = 700};
// Repeats the numbers of kPlacement, because placed() uses it as the layout expected from a window
// opened there. Change the two together.
inline constexpr Layout kPlacedLayout{100, 50, 1000, 700, false};

using TempFolder = testing::TempFolder;

// The application on the fake shell with a real store in a temporary folder,
// dispatching over the real command table. "main" is open and registered.
template <class ShellType = testing::FakeShell>
struct BasicHubHost {
  // The order of the members matters: app is built from shell, runtime and context, so they come
  // before it. Destruction runs in reverse, so the store handles are released before the folder
  // that holds the database file.
  TempFolder folder;
  ShellType shell;
  platform::TaskRuntime runtime{2, 4};
  AssetTableRecord assets{};
  AppContext context{{}, {}, std::nullopt, EmbeddedAssets(assets), {}};
  App app{shell, runtime, context, {}};
  std::shared_ptr<Store> store;
  std::shared_ptr<Hub> hub;
  std::shared_ptr<PendingLaunchFiles> pending = std::make_shared<PendingLaunchFiles>();

  // `transfer_wait`: how long a transfer waits for the destination's page.
  explicit BasicHubHost(std::chrono::milliseconds transfer_wait = std::chrono::seconds(15))
      : hub(std::make_shared<Hub>(initial_hub_state(), transfer_wait)) {
    auto opened = open_store(folder.path() / "quorvane.sqlite");
    // Stops the test here, since reading the store out of a failed result would be undefined.
    if (!opened) throw std::runtime_error(opened.error());
    store = *opened;
    // The app gets the same shared pointers the host keeps, so commands and helpers see one store
    // and one hub.
    app.state.manage(store);
    app.state.manage(hub);
    app.state.manage(std::make_shared<TabPreviewState>());
    app.state.manage(pending);
    // Both handlers capture this, so a host must stay where it was constructed.
    shell.set_command_handler([this](platform::Invocation& inv) { return dispatch_command(app, inv); });
    shell.set_window_event_handler([this](const platform::WindowEvent& e) { on_window_event(app, e); });
    shell.add_window("main", kPlacement);
  }
  // The destructor body runs before members are destroyed, so the workers are joined while the
  // shell, store and hub they may use still exist.
  ~BasicHubHost() { runtime.join(); }

  testing::FakeShell::Result invoke(const std::string& label, const std::string& command,
                                    Json args = Json::object()) {
    return shell.invoke(label, command, std::move(args));
  }

  // Registers and opens the next window as a new window would be.
  std::string open_window() {
    // Issues the number and inserts the entry under one hold of the lock, before the shell opens
    // the window. "main" has number 1, so the first call gives "quorvane-2".
    std::string label = *hub->with([](HubState& state) {
      std::uint64_t number = state.issue_window_number();
      std::string name = format_quorvane_name(number);
      state.windows.insert_or_assign(name, new_window_entry(number));
      return name;
    });
    shell.add_window(label, kPlacement);
    return label;
  }

  // For tests whose hub lock is intact: the result is unwrapped directly. A test that breaks the
  // lock calls hub->with itself.
  template <class F>
  auto with_hub(F&& f) {
    return *hub->with(std::forward<F>(f));
  }

  // Every window_recovery row as label -> payload, in label order.
  std::vector<std::pair<std::string, std::string>> window_rows() {
    // The labels and then each payload are read in separate holds of the store, so call this when
    // nothing else is writing.
    auto labels = store->with(
        [](StoreConnection& db) { return db.query_texts("SELECT label FROM window_recovery ORDER BY label"); });
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& label : labels.value()) {
      auto payload = store->with([&](StoreConnection& db) {
        return db.query_text("SELECT payload FROM window_recovery WHERE label=?1", {label});
      });
      // A missing payload shows up as an empty string.
      rows.emplace_back(label, payload.value().value_or(""));
    }
    return rows;
  }

  // Reads row 1 of the recovery table, which is separate from the window_recovery rows above.
  std::optional<std::string> legacy_row() {
    return store->with([](StoreConnection& db) { return db.query_text("SELECT payload FROM recovery WHERE id=1"); })
        .value();
  }

  // Puts the slot straight into a state, without the commands that would normally lead there.
  void set_operation(HubOperation operation) {
    with_hub([&](HubState& state) { state.operation = std::move(operation); });
  }
};

using HubHost = BasicHubHost<>;

// Text and line ending equal their saved counterparts, so the document starts without unsaved
// changes. The markdown is copied, not moved, because it fills two fields.
inline Document doc(std::string id, std::string name = "Note", std::string markdown = "text") {
  return Document{.id = std::move(id),
                  .name = std::move(name),
                  .markdown = markdown,
                  .saved_markdown = markdown,
                  .encoding = "UTF-8",
                  .line_ending = "LF",
                  .saved_line_ending = "LF"};
}

inline Session session_of(std::vector<Document> documents, std::string active_id,
                          std::optional<Layout> layout = std::nullopt) {
  return Session{std::move(documents), std::move(active_id), layout};
}

// The session as a checkpoint of a window at kPlacement stores it.
inline Session placed(Session session) {
  session.layout = kPlacedLayout;
  return session;
}

// Goes through the program's own serializer, so the text has the record's key order. session_json
// loses that order, because nlohmann::json sorts its keys; compare the text where order matters.
inline std::string session_text(const Session& session) {
  std::string out;
  serialize_session(out, session);
  return out;
}

inline Json session_json(const Session& session) { return Json::parse(session_text(session)); }

// The states of the slot other than idle, each with a name for messages.
inline std::vector<std::pair<std::string, HubOperation>> busy_slots() {
  // The pending transfer has a null first member, so these values suit tests that care about which
  // state the slot is in, not about finishing the operation.
  return {{"creating a window", HubCreatingWindow{}},
          {"transfer pending", HubTransferPending{nullptr, "main", "quorvane-2", 4}},
          {"transfer answered", HubTransferAnswered{"main", "quorvane-2", 4}},
          {"closing", HubClosing{"quorvane-2", 3}}};
}

}  // namespace quorvane::hub_testing
