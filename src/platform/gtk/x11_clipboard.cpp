#include "platform/gtk/x11_clipboard.hpp"

#include <gtk/gtk.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/unicode_text.hpp"
#include "platform/html_format_envelope.hpp"

namespace quorvane::platform {

namespace {

using Clock = std::chrono::steady_clock;

// An owner that has not answered a step by then counts as not offering the item;
// the whole reading of one paste ends at the later deadline.
constexpr std::chrono::milliseconds kStepTimeout{1000};
constexpr std::chrono::milliseconds kOpenDeadline{3000};

// The raw bytes that can still give an item within the 16,000,000-byte limit:
// UTF-8 text becomes UTF-16 (at most 3 bytes a unit give 2), UTF-16 HTML with a
// byte order mark may shrink by half into UTF-8, RTF is taken as it is.
constexpr std::size_t kItemLimit = 16'000'000;
constexpr std::size_t raw_cap(ClipboardFormat format) {
  switch (format) {
    case ClipboardFormat::unicode_text:
      return kItemLimit / 2 * 3;
    case ClipboardFormat::html_format:
      return kItemLimit * 2;
    case ClipboardFormat::rich_text_format:
      return kItemLimit;
  }
  return kItemLimit;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

std::string utf16le_block(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() * 2 + 2);
  for (char16_t unit : units) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  out.append(2, '\0');  // the terminating NUL unit, as the clipboard's text block has it
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) append_utf8(out, static_cast<unsigned char>(c));  // Latin-1 bytes are the first 256 code points
  return out;
}

// text/html is UTF-8, except from programs that write UTF-16 with a byte order mark.
std::string html_as_utf8(std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return std::string(bytes);
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return utf16_to_utf8_lossy(units);
}

// One connection, one hidden window, and the selection transfers on it. Used by
// one thread at a time.
class Connection {
 public:
  explicit Connection(const std::string& display) : deadline_(Clock::now() + kOpenDeadline) {
    connection_ = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { xcb_disconnect(connection_); }

  bool start() {
    if (xcb_connection_has_error(connection_)) return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen_number_ && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return false;
    window_ = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    clipboard_ = atom("CLIPBOARD");
    property_ = atom("QUORVANE_CLIPBOARD");
    incr_ = atom("INCR");
    return clipboard_ != XCB_ATOM_NONE && property_ != XCB_ATOM_NONE;
  }

  xcb_atom_t atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  // The targets the owner offers; empty when there is no owner or it does not answer.
  std::vector<xcb_atom_t> targets() {
    const auto data = convert(atom("TARGETS"), 1 << 16);
    std::vector<xcb_atom_t> atoms(data ? data->size() / sizeof(xcb_atom_t) : 0);
    if (!atoms.empty()) std::memcpy(atoms.data(), data->data(), atoms.size() * sizeof(xcb_atom_t));
    return atoms;
  }

  // The selection converted to `target`; nothing when the owner refuses, does not
  // answer in time, or offers more than `cap` bytes (found before or while reading).
  std::optional<std::string> convert(xcb_atom_t target, std::size_t cap) {
    xcb_delete_property(connection_, window_, property_);
    xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(connection_);
    Reply<xcb_generic_event_t> notify = wait([&](xcb_generic_event_t* event) {
      if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
      auto* selection = reinterpret_cast<xcb_selection_notify_event_t*>(event);
      return selection->requestor == window_ && selection->selection == clipboard_;
    });
    if (!notify || reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_ATOM_NONE)
      return std::nullopt;

    // The size first, so that an oversized item is never transferred.
    Reply<xcb_get_property_reply_t> head(get_property(false, 0));
    if (!head) return std::nullopt;
    if (head->type == incr_) {
      // Its value is a lower bound of the size; refusing means not starting the transfer.
      Reply<xcb_get_property_reply_t> bound(get_property(false, 1));
      if (!bound || xcb_get_property_value_length(bound.get()) != 4) return std::nullopt;
      std::uint32_t size = 0;
      std::memcpy(&size, xcb_get_property_value(bound.get()), 4);
      if (size > cap) return std::nullopt;
      return incremental(cap);
    }
    if (head->bytes_after > cap) return discard();
    Reply<xcb_get_property_reply_t> whole(get_property(true, (head->bytes_after + 3) / 4));
    if (!whole) return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(whole.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(whole.get())));
  }

 private:
  xcb_get_property_reply_t* get_property(bool remove, std::uint32_t words) {
    return xcb_get_property_reply(
        connection_, xcb_get_property(connection_, remove, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
        nullptr);
  }

  std::nullopt_t discard() {
    xcb_delete_property(connection_, window_, property_);
    xcb_flush(connection_);
    return std::nullopt;
  }

  // The INCR protocol: deleting the property asks for the next chunk; an empty
  // chunk ends the transfer.
  std::optional<std::string> incremental(std::size_t cap) {
    std::string data;
    xcb_delete_property(connection_, window_, property_);
    xcb_flush(connection_);
    for (;;) {
      Reply<xcb_generic_event_t> event = wait([&](xcb_generic_event_t* e) {
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        auto* property = reinterpret_cast<xcb_property_notify_event_t*>(e);
        return property->window == window_ && property->atom == property_ &&
               property->state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!event) return std::nullopt;
      Reply<xcb_get_property_reply_t> head(get_property(false, 0));
      if (!head) return std::nullopt;
      if (data.size() + head->bytes_after > cap) return discard();
      Reply<xcb_get_property_reply_t> chunk(get_property(true, (head->bytes_after + 3) / 4));
      xcb_flush(connection_);
      if (!chunk) return std::nullopt;
      const auto length = static_cast<std::size_t>(xcb_get_property_value_length(chunk.get()));
      if (length == 0) return data;
      data.append(static_cast<const char*>(xcb_get_property_value(chunk.get())), length);
    }
  }

  // The first event that `wanted` accepts, within the step timeout and the deadline.
  template <class Wanted>
  Reply<xcb_generic_event_t> wait(Wanted wanted) {
    const auto until = std::min(deadline_, Clock::now() + kStepTimeout);
    const int fd = xcb_get_file_descriptor(connection_);
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        Reply<xcb_generic_event_t> owned(event);
        if (wanted(event)) return owned;
      }
      if (xcb_connection_has_error(connection_)) return nullptr;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return nullptr;
      pollfd ready{fd, POLLIN, 0};
      poll(&ready, 1, static_cast<int>(left));
    }
  }

  xcb_connection_t* connection_ = nullptr;
  int screen_number_ = 0;
  Clock::time_point deadline_;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_atom_t clipboard_ = XCB_ATOM_NONE;
  xcb_atom_t property_ = XCB_ATOM_NONE;
  xcb_atom_t incr_ = XCB_ATOM_NONE;
};

// One opening: the owner's targets, then each item fetched when it is first read.
class X11ClipboardView : public ClipboardView {
 public:
  explicit X11ClipboardView(std::unique_ptr<Connection> connection)
      : connection_(std::move(connection)), targets_(connection_->targets()) {}

  std::optional<std::string_view> read(ClipboardFormat format) override {
    auto& item = items_[static_cast<std::size_t>(format)];
    if (!item) item = fetch(format);
    if (!*item) return std::nullopt;
    return std::string_view(**item);
  }

 private:
  // The first of `names` that the owner offers.
  std::optional<xcb_atom_t> offered(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const xcb_atom_t wanted = connection_->atom(name);
      for (xcb_atom_t target : targets_)
        if (target == wanted) return wanted;
    }
    return std::nullopt;
  }

  std::optional<std::string> fetch(ClipboardFormat format) {
    const std::size_t cap = raw_cap(format);
    switch (format) {
      case ClipboardFormat::unicode_text: {
        if (auto target = offered({"UTF8_STRING", "text/plain;charset=utf-8"})) {
          const auto text = connection_->convert(*target, cap);
          if (!text || !is_valid_utf8(*text)) return std::nullopt;
          return utf16le_block(utf8_to_utf16(*text));
        }
        if (auto target = offered({"STRING"})) {
          const auto text = connection_->convert(*target, cap);
          if (!text) return std::nullopt;
          return utf16le_block(utf8_to_utf16(latin1_to_utf8(*text)));
        }
        return std::nullopt;
      }
      case ClipboardFormat::html_format: {
        const auto target = offered({"text/html"});
        const auto html = target ? connection_->convert(*target, cap) : std::nullopt;
        if (!html || html->empty()) return std::nullopt;
        return html_format_envelope(html_as_utf8(*html));
      }
      case ClipboardFormat::rich_text_format: {
        const auto target = offered({"text/rtf", "application/rtf"});
        return target ? connection_->convert(*target, cap) : std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::unique_ptr<Connection> connection_;
  std::vector<xcb_atom_t> targets_;
  std::array<std::optional<std::optional<std::string>>, 3> items_;
};

class X11Clipboard : public Clipboard {
 public:
  explicit X11Clipboard(std::string display) : display_(std::move(display)) {}

  std::unique_ptr<ClipboardView> open() override {
    auto connection = std::make_unique<Connection>(display_);
    if (!connection->start()) return nullptr;
    return std::make_unique<X11ClipboardView>(std::move(connection));
  }

 private:
  std::string display_;
};

}  // namespace

std::unique_ptr<Clipboard> make_x11_clipboard() {
  GdkDisplay* display = gdk_display_get_default();
  const char* name = display ? gdk_display_get_name(display) : nullptr;
  return std::make_unique<X11Clipboard>(name ? name : "");
}

}  // namespace quorvane::platform
