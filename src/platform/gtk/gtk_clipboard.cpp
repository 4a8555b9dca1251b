/*
 * Copies the clipboard's text, HTML and RTF into memory whenever its owner changes, so that a
 * reader never waits for another program. Each refresh starts a new generation with an empty
 * snapshot and asks for the offered targets; that answer leads to one request per wanted format,
 * and those answers fill the snapshot. The cache turns ready when the last answer is in or the
 * timeout fires. The state has no lock, so calls and callbacks must stay on the thread that runs
 * the GTK main loop.
 */
#include "platform/gtk/gtk_clipboard.hpp"

#include <gtk/gtk.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/html_format_envelope.hpp"
#include "core/utf16_text.hpp"

namespace quorvane::platform {

namespace {

// A clipboard owner that has not answered by then counts as not offering the item.
constexpr guint kFetchTimeoutMs = 1000;

struct Snapshot {
  std::array<std::optional<std::string>, 3> items;

  // The format's numeric value is the index, so it must lie between 0 and 2. An empty item means
  // not offered or not delivered.
  std::optional<std::string>& item(ClipboardFormat format) { return items[static_cast<std::size_t>(format)]; }
};

class SnapshotView : public ClipboardView {
 public:
  explicit SnapshotView(std::shared_ptr<Snapshot> snapshot) : snapshot_(std::move(snapshot)) {}

  std::optional<std::string_view> read(ClipboardFormat format) override {
    const auto& item = snapshot_->item(format);
    if (!item) return std::nullopt;
    return std::string_view(*item);
  }

 private:
  // Shared, so text handed out by read outlives a refresh, which swaps the cache's snapshot but
  // leaves this one alone.
  std::shared_ptr<Snapshot> snapshot_;
};

// What the GTK callbacks fill. They reach it through weak pointers, so that an
// answer arriving after the backend is gone is dropped; one tagged with an older
// generation belongs to content that has since been replaced.
struct Cache {
  std::shared_ptr<Snapshot> snapshot = std::make_shared<Snapshot>();
  std::uint64_t generation = 0;
  // Requests not yet answered, the one for the targets included.
  int pending = 0;
  bool ready = false;
  // Zero when no timer runs; GLib complains when asked to remove a source that has already ended.
  guint timeout = 0;

  void finish() {
    ready = true;
    if (timeout) g_source_remove(std::exchange(timeout, 0));
  }
};

// The user data of one callback, on the heap because the answer can come after the asking function
// has returned. Whoever receives it frees it.
struct Request {
  std::weak_ptr<Cache> cache;
  std::uint64_t generation;
  ClipboardFormat format = ClipboardFormat::unicode_text;

  // The cache when this answer still belongs to its content.
  std::shared_ptr<Cache> current() const {
    auto locked = cache.lock();
    // An answer tagged 4 while the cache is at 5 gets null and changes nothing.
    return locked && locked->generation == generation ? locked : nullptr;
  }
};

std::string utf16le_block(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() * 2 + 2);
  for (char16_t unit : units) {
    // Low byte first on every machine: "A" (0x0041) gives 41 00, and with the terminator the block
    // is 4 bytes long.
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  out.append(2, '\0');  // the terminating NUL unit, as the clipboard's text block has it
  return out;
}

// text/html is UTF-8, except from programs that write UTF-16 with a byte order mark.
std::string html_as_utf8(std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return std::string(bytes);
  std::u16string units;
  // Starts after the mark and joins pairs, low byte first: FF FE E9 00 gives the unit 0x00E9. An
  // odd last byte is dropped. Without the unsigned casts, a byte from 0x80 up would spread its
  // sign bits over the other half.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return utf16_to_utf8_lossy(units);
}

bool offers(GdkAtom* targets, gint count, const char* name) {
  // Interning yields one atom per name, so comparing atoms compares names.
  const GdkAtom wanted = gdk_atom_intern(name, FALSE);
  for (gint i = 0; i < count; ++i)
    if (targets[i] == wanted) return true;
  return false;
}

class GtkClipboardBackend : public Clipboard {
 public:
  GtkClipboardBackend() : clipboard_(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)) {
    owner_change_ = g_signal_connect(clipboard_, "owner-change", G_CALLBACK(&GtkClipboardBackend::on_owner_change),
                                     this);
    refresh();  // the content already there when we start
  }
  GtkClipboardBackend(const GtkClipboardBackend&) = delete;
  GtkClipboardBackend& operator=(const GtkClipboardBackend&) = delete;
  ~GtkClipboardBackend() override {
    // The handler holds a bare pointer to this object and must not outlive it.
    g_signal_handler_disconnect(clipboard_, owner_change_);
    if (cache_->timeout) g_source_remove(std::exchange(cache_->timeout, 0));
  }

  // While the new content is still arriving the clipboard reads as held open.
  std::unique_ptr<ClipboardView> open() override {
    if (!cache_->ready) return nullptr;
    return std::make_unique<SnapshotView>(cache_->snapshot);
  }

 private:
  static void on_owner_change(GtkClipboard*, GdkEvent*, gpointer self) {
    static_cast<GtkClipboardBackend*>(self)->refresh();
  }

  void refresh() {
    Cache& cache = *cache_;
    ++cache.generation;
    cache.snapshot = std::make_shared<Snapshot>();
    cache.ready = false;
    // Counts the targets request sent below.
    cache.pending = 1;
    if (cache.timeout) g_source_remove(cache.timeout);
    cache.timeout = g_timeout_add_full(G_PRIORITY_DEFAULT, kFetchTimeoutMs, &GtkClipboardBackend::on_timeout,
                                       new Request{cache_, cache.generation}, &GtkClipboardBackend::free_request);
    // Sent last, when the state is complete and the timer is set, because its answer may finish
    // the cache and cancel that timer. Each of the two gets its own Request, since each frees its
    // own.
    gtk_clipboard_request_targets(clipboard_, &GtkClipboardBackend::on_targets, new Request{cache_, cache.generation});
  }

  // Runs when the timeout source is destroyed, whether it fired or was removed early.
  static void free_request(gpointer data) { delete static_cast<Request*>(data); }

  static gboolean on_timeout(gpointer data) {
    if (auto cache = static_cast<Request*>(data)->current()) {
      cache->timeout = 0;  // this source ends with the return below
      cache->finish();
    }
    return G_SOURCE_REMOVE;
  }

  static void on_targets(GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer data) {
    // Owned from here on, so the early return for a stale answer frees it too.
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    auto cache = request->current();
    if (!cache) return;
    --cache->pending;
    auto ask = [&](ClipboardFormat format) {
      // Counted before the request goes out. With text and HTML on offer, pending goes from 1 to
      // 0, then up to 2.
      ++cache->pending;
      return new Request{cache, cache->generation, format};
    };
    if (targets && gtk_targets_include_text(targets, count))
      gtk_clipboard_request_text(clipboard, &GtkClipboardBackend::on_text, ask(ClipboardFormat::unicode_text));
    if (targets && offers(targets, count, "text/html"))
      gtk_clipboard_request_contents(clipboard, gdk_atom_intern_static_string("text/html"),
                                     &GtkClipboardBackend::on_contents, ask(ClipboardFormat::html_format));
    // One RTF name is enough; text/rtf wins when both are offered, so the item is filled from a
    // single answer.
    const char* rtf = !targets                             ? nullptr
                      : offers(targets, count, "text/rtf") ? "text/rtf"
                      : offers(targets, count, "application/rtf") ? "application/rtf"
                                                                  : nullptr;
    if (rtf)
      gtk_clipboard_request_contents(clipboard, gdk_atom_intern(rtf, FALSE), &GtkClipboardBackend::on_contents,
                                     ask(ClipboardFormat::rich_text_format));
    // With no targets, or none of the wanted ones, the clipboard reads as empty at once instead of
    // after the timeout.
    if (cache->pending == 0) cache->finish();
  }

  static void on_text(GtkClipboard*, const gchar* text, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    auto cache = request->current();
    if (!cache) return;
    // Null text leaves the item empty but still counts as an answer below.
    if (text) cache->snapshot->item(request->format) = utf16le_block(utf8_to_utf16(text));
    answered(*cache);
  }

  static void on_contents(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    auto cache = request->current();
    if (!cache) return;
    // GTK reports a failed conversion as a negative length; like a length of zero, it leaves the
    // item empty.
    const gint length = selection ? gtk_selection_data_get_length(selection) : -1;
    if (length > 0) {
      std::string_view bytes(reinterpret_cast<const char*>(gtk_selection_data_get_data(selection)),
                             static_cast<std::size_t>(length));
      cache->snapshot->item(request->format) = request->format == ClipboardFormat::html_format
                                                   ? html_format_envelope(html_as_utf8(bytes))
                                                   : std::string(bytes);
    }
    answered(*cache);
  }

  // An answer after the timeout still fills its item in.
  static void answered(Cache& cache) {
    if (--cache.pending == 0 && !cache.ready) cache.finish();
  }

  GtkClipboard* clipboard_;
  gulong owner_change_ = 0;
  std::shared_ptr<Cache> cache_ = std::make_shared<Cache>();
};

}  // namespace

// GTK must be initialised first, since the constructor asks for the default display's clipboard.
std::unique_ptr<Clipboard> make_gtk_clipboard() { return std::make_unique<GtkClipboardBackend>(); }

}  // namespace quorvane::platform
