/*
 * Rebuilds one tab's text from a header with a base text, followed by edit chunks applied in file
 * order. All steps share one StateCursor, so even unused fields must be read at their exact width
 * or everything after them is misread. The header and each chunk carry their own checksum, and the
 * first failure ends the parse without a partial record. Text stays in UTF-16 units until the last
 * chunk is applied, because edit positions count those units.
 */
#include "notepad_import/tab_state.hpp"

#include <initializer_list>
#include <limits>

#include "core/str_cat.hpp"
#include "notepad_import/edit_text.hpp"
#include "notepad_import/state_cursor.hpp"
#include "core/unicode_text.hpp"

namespace quorvane {

namespace {

using Failure = std::unexpected<std::string>;

Failure fail(std::string text) { return Failure(std::move(text)); }

// Negative, so it cannot be mistaken for a byte count.
constexpr int varint_field = -1;

// Reads and drops fields whose meaning this system does not use: each entry
// is a byte count, or `varint_field`.
std::expected<void, std::string> skip_fields(StateCursor& cursor, std::initializer_list<int> widths) {
  for (int width : widths) {
    // A varint has to be decoded to find its end; a fixed field is just stepped over.
    if (width == varint_field) {
      if (auto value = read_state_varint(cursor); !value) return fail(std::move(value.error()));
    } else if (auto taken = take_state_bytes(cursor, static_cast<std::uint64_t>(width)); !taken) {
      return fail(std::move(taken.error()));
    }
  }
  return {};
}

// Applies one edit chunk to `text`, after its own checksum holds.
std::expected<void, std::string> apply_edit_chunk(StateCursor& cursor, EditText& text) {
  // The chunk's checksum covers its three numbers as well as the inserted text, so the start is
  // noted before the first of them.
  const std::uint64_t chunk_start = cursor.position;
  auto position = read_state_varint(cursor);
  if (!position) return fail(std::move(position.error()));
  auto deleted = read_state_varint(cursor);
  if (!deleted) return fail(std::move(deleted.error()));
  auto inserted_count = read_state_varint(cursor);
  if (!inserted_count) return fail(std::move(inserted_count.error()));
  auto inserted = read_state_text(cursor, *inserted_count);
  if (!inserted) return fail(std::move(inserted.error()));
  if (auto crc = verify_state_crc(cursor, chunk_start); !crc) return fail(std::move(crc.error()));

  if (*deleted > std::numeric_limits<std::uint64_t>::max() - *position) return fail("Invalid edit");
  const std::uint64_t length = text.size();
  // The first test also proves that the deleted count is at most the length, so the subtraction in
  // the second cannot wrap. With 10 units, deleting 3 at position 4 and inserting 5 passes (7 <=
  // 10) and leaves 12. A position equal to the length is allowed when nothing is deleted.
  if (*position + *deleted > length || length - *deleted + inserted->size() > max_state_text_units) {
    return fail("Invalid recovery edit range");
  }
  text.replace(*position, *deleted, *inserted);
  return {};
}

}  // namespace

std::expected<TabStateRecord, std::string> parse_tab_state(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.size() > max_tab_state_bytes || bytes.substr(0, 2) != "NP") {
    return fail("Unsupported Notepad state");
  }
  StateCursor cursor{bytes};
  TabStateRecord record;

  auto sequence = read_state_varint(cursor);
  if (!sequence) return fail(std::move(sequence.error()));
  record.sequence = *sequence;

  // Starts after the sequence number, which the header checksum therefore does not cover.
  const std::uint64_t header_start = cursor.position;
  auto saved = read_state_byte(cursor);
  if (!saved) return fail(std::move(saved.error()));
  if (*saved > 1) return fail("Invalid saved-state flag");

  // The length is stored even for a tab that was never saved; then it means nothing.
  auto path_length = read_state_varint(cursor);
  if (!path_length) return fail(std::move(path_length.error()));
  if (*saved == 1) {
    auto path_units = read_state_text(cursor, *path_length);
    if (!path_units) return fail(std::move(path_units.error()));
    // Strict decoding: an unpaired surrogate in the path fails the whole tab.
    auto path = utf16_to_utf8_strict(*path_units);
    if (!path) return fail("Invalid path encoding");
    record.path = std::move(*path);
    // These four fields follow the path of a saved tab only; skipping them for an unsaved tab
    // would shift every later read.
    if (auto skipped = skip_fields(cursor, {varint_field, 2, varint_field, 34}); !skipped) {
      return fail(std::move(skipped.error()));
    }
  }
  if (auto skipped = skip_fields(cursor, {varint_field, varint_field, 3}); !skipped) {
    return fail(std::move(skipped.error()));
  }

  auto version = read_state_varint(cursor);
  if (!version) return fail(std::move(version.error()));
  if (*version > 3) return fail(str_cat("Notepad state version ", *version, " is not supported yet"));
  // Version 3 has one byte more here than versions 0 to 2.
  if (auto skipped = skip_fields(cursor, {*version == 3 ? 3 : 2}); !skipped) return fail(std::move(skipped.error()));

  auto text_length = read_state_varint(cursor);
  if (!text_length) return fail(std::move(text_length.error()));
  auto text = read_state_text(cursor, *text_length);
  if (!text) return fail(std::move(text.error()));

  auto recovery = read_state_byte(cursor);
  if (!recovery) return fail(std::move(recovery.error()));
  if (*recovery > 1) return fail("Invalid recovery flag");
  // The flag alone can mark the tab as modified, even when no edit chunk follows.
  record.modified = *recovery == 1;

  if (auto crc = verify_state_crc(cursor, header_start); !crc) return fail(std::move(crc.error()));

  EditText edited(std::move(*text));
  // No chunk count is stored: chunks run to the end of the file, so leftover bytes that do not
  // form a full chunk fail the tab. Each applied chunk consumes at least seven bytes, three
  // numbers and a checksum, so the loop ends.
  while (cursor.position < bytes.size()) {
    if (auto applied = apply_edit_chunk(cursor, edited); !applied) return fail(std::move(applied.error()));
    // A chunk that changes nothing still marks the tab as edited.
    record.modified = true;
  }

  // Chunks may split a surrogate pair on the way; only the final text must be well formed.
  auto decoded = utf16_to_utf8_strict(edited.text());
  if (!decoded) return fail("Invalid recovered Unicode");
  record.text = std::move(*decoded);
  return record;
}

}  // namespace quorvane
