#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/guarded.hpp"

struct sqlite3;

namespace quorvane {

// A positional parameter: ?1 is the first value, ?2 the second.
using StoreValue = std::variant<std::string_view, std::int64_t>;
using StoreParams = std::initializer_list<StoreValue>;

// The one SQLite connection. Only reached through Store::with, under the store's
// lock; every statement is prepared afresh, stepped to completion and finalised.
class StoreConnection {
 public:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  using Handle = std::unique_ptr<sqlite3, Closer>;

  explicit StoreConnection(Handle db) : db_(std::move(db)) {}

  // One statement, its answered rows ignored.
  std::expected<void, std::string> execute(std::string_view sql, StoreParams params = {});
  // The first column of the first answered row as text; nothing when no row came back.
  std::expected<std::optional<std::string>, std::string> query_text(std::string_view sql, StoreParams params = {});
  // The first column of every answered row, in SQLite's order.
  std::expected<std::vector<std::string>, std::string> query_texts(std::string_view sql, StoreParams params = {});
  // The first `columns` columns of every answered row as text (NULL as ""), in SQLite's order.
  std::expected<std::vector<std::vector<std::string>>, std::string> query_rows(std::string_view sql, int columns,
                                                                               StoreParams params = {});
  // Statement by statement, each stepped once; the first failure stops the batch.
  std::expected<void, std::string> execute_batch(std::string_view sql);

  bool in_transaction() const;

 private:
  Handle db_;
};

// A deferred transaction that rolls back unless commit() succeeded.
class StoreTransaction {
 public:
  static std::expected<StoreTransaction, std::string> begin(StoreConnection& connection);

  StoreTransaction(StoreTransaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
  StoreTransaction& operator=(StoreTransaction&&) = delete;
  StoreTransaction(const StoreTransaction&) = delete;
  ~StoreTransaction();

  std::expected<void, std::string> commit();

 private:
  explicit StoreTransaction(StoreConnection& connection) : connection_(&connection) {}
  StoreConnection* connection_;  // null once committed or moved from
};

// The store: one connection behind one lock that breaks for good when an
// exception unwinds through it. Never takes another lock, sends an event or
// calls another subsystem while the lock is held.
class Store {
 public:
  explicit Store(StoreConnection connection) : connection_(std::move(connection)) {}

  // Runs f(StoreConnection&) under the lock; a broken lock answers kPoisonedLock.
  template <class F>
  auto with(F&& f) {
    return connection_.with(std::forward<F>(f));
  }
  bool poisoned() const { return connection_.poisoned(); }

 private:
  Guarded<StoreConnection> connection_;
};

// Opens or creates the store file and shapes it (schema, WAL, user_version 1).
std::expected<std::shared_ptr<Store>, std::string> open_store(const std::filesystem::path& path);

// The schema batch, byte for byte as it is run.
std::string_view store_schema_batch();

}  // namespace quorvane
