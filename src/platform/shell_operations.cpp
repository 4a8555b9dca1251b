/*
 * Takes one invocation from a page and settles it, either through the application's command
 * handler or through a call on the shell. The "plugin:" prefix picks the path, and a prefixed name
 * must pass the gate before its arguments are read. Small converters turn the JSON arguments into
 * typed values or an error text, which becomes the rejection the page sees. Images and menus
 * outlive the call in the resource store, filed under the calling window's label, so a later call
 * from that window can name them by id.
 */
#include "platform/shell_operations.hpp"

#include <cstdint>
#include <expected>

#include "core/str_cat.hpp"

namespace quorvane::platform {

namespace {

// Missing, non-string and empty values all come back as an empty string, so callers can't tell
// them apart.
std::string string_arg(const Json& args, const char* key) {
  if (!args.is_object()) return {};
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A resource handle as the page holds it: a number the shell gave out.
std::optional<std::uint32_t> resource_id(const Json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  // Only a non-negative whole number counts: -1, 3.0 and "3" all give no id.
  if (it == args.end() || !it->is_number_unsigned()) return std::nullopt;
  auto v = it->get<std::uint64_t>();
  // The store numbers from 1, so 0 names nothing. Without the upper bound the cast would wrap, and
  // 4294967297 would name resource 1.
  if (v == 0 || v > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// Bounds what one image can hold: 256 x 256 x 4 is 262144 bytes.
constexpr std::uint32_t kLargestImageSide = 256;

std::expected<RgbaImage, std::string> rgba_image(const Json& args) {
  // Folds each bad case (no object, missing key, wrong type, too large) into 0, so the one test
  // for zero below covers them all.
  auto side = [&](const char* key) -> std::uint32_t {
    if (!args.is_object()) return 0;
    auto it = args.find(key);
    if (it == args.end() || !it->is_number_unsigned()) return 0;
    auto v = it->get<std::uint64_t>();
    return v <= kLargestImageSide ? static_cast<std::uint32_t>(v) : 0;
  };
  RgbaImage image{side("width"), side("height"), {}};
  if (image.width == 0 || image.height == 0)
    return std::unexpected(str_cat("An image needs a width and a height from 1 to ", kLargestImageSide, "."));
  // Arguments that are no object never get here, since both sides would have been 0.
  auto rgba = args.find("rgba");
  // Four bytes a pixel, so a 16 x 16 image needs exactly 1024 array elements; a shorter or longer
  // array is refused before memory is reserved.
  const std::size_t size = std::size_t{image.width} * image.height * 4;
  if (rgba == args.end() || !rgba->is_array() || rgba->size() != size)
    return std::unexpected(str_cat("An image of ", image.width, " x ", image.height, " needs ", size, " RGBA bytes."));
  image.rgba.reserve(size);
  for (const auto& byte : *rgba) {
    // Checked before the narrowing cast, which would turn 256 into 0.
    if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255)
      return std::unexpected(std::string("RGBA bytes are whole numbers from 0 to 255."));
    image.rgba.push_back(static_cast<std::uint8_t>(byte.get<std::uint64_t>()));
  }
  return image;
}

// Items as the page describes them; an icon names an image the same page made.
std::expected<std::vector<MenuItem>, std::string> menu_items(const Json& items, const ShellResources& resources,
                                                             std::string_view owner) {
  // Anything but an array counts as an empty list, not as an error.
  std::vector<MenuItem> out;
  if (!items.is_array()) return out;
  for (const auto& item : items) {
    // Entries that are no objects are dropped silently, while a bad icon fails the whole menu.
    if (!item.is_object()) continue;
    MenuItem m;
    if (item.value("separator", false) == true) {
      out.push_back(std::move(m));  // an entry without a label is a separator
      continue;
    }
    m.id = string_arg(item, "id");
    m.label = string_arg(item, "text");
    m.accelerator = string_arg(item, "accelerator");
    // Without a boolean here the default of MenuItem stands.
    if (auto e = item.find("enabled"); e != item.end() && e->is_boolean()) m.enabled = e->get<bool>();
    // The presence of a boolean makes the item checkable, so "checked": false gives an unticked
    // check item and leaving the key out gives an ordinary one.
    if (auto c = item.find("checked"); c != item.end() && c->is_boolean()) {
      m.checkable = true;
      m.checked = c->get<bool>();
    }
    // A null icon means no icon. Any other value must be the id of an image the owner holds; a
    // menu's id fails too.
    if (item.contains("icon") && !item["icon"].is_null()) {
      auto id = resource_id(item, "icon");
      // The store returns a copy, so the menu keeps its icon after the page closes the image.
      auto icon = id ? resources.image(owner, *id) : std::nullopt;
      if (!icon) return std::unexpected(str_cat("The menu icon ", item["icon"].dump(), " is not an image of this page."));
      m.icon = std::move(icon);
    }
    if (auto sub = item.find("items"); sub != item.end()) {
      // Submenus go through the same rules with the same owner, and an error at any depth comes
      // back up as the error of the whole menu.
      auto nested = menu_items(*sub, resources, owner);
      if (!nested) return nested;
      m.items = std::move(*nested);
    }
    out.push_back(std::move(m));
  }
  return out;
}

// Window operations act on the window named by `label`, defaulting to the caller.
std::string target_label(const Json& args, const Invocation& inv) {
  std::string label = string_arg(args, "label");
  return label.empty() ? inv.window_label : label;
}

// For operations with nothing to return: success resolves to null, failure rejects with the
// shell's error text.
void answer(const Responder& responder, ShellResult result) {
  if (result)
    responder.resolve(nullptr);
  else
    responder.reject(result.error());
}

}  // namespace

void route_invocation(Shell& shell, ShellResources& resources, const ShellIdentity& identity, const OperationGate& gate,
                      const UrlGate& url_gate,
                      const std::function<bool(Invocation&)>& command_handler, Invocation& inv) {
  const std::string& name = inv.command;
  // A handler that returns true has taken over the duty to answer. Every branch further down
  // returns once it has answered or passed that duty on, so the last line is reached only by an
  // operation no branch knows.
  if (!name.starts_with("plugin:")) {
    // The application's own commands are open to local pages only.
    if (inv.local_origin && command_handler && command_handler(inv)) return;
    // A page that isn't local gets the same text as an unknown command.
    inv.responder.reject(str_cat("Command ", name, " not found"));
    return;
  }
  // The gate sees the full name with its prefix and the calling window, not the window that the
  // arguments may name as target.
  if (!gate(name, inv.window_label, inv.local_origin)) {
    inv.responder.reject(str_cat(name, " is not allowed for this page"));
    return;
  }
  // A named object, because args may refer to it until the function ends.
  const Json empty = Json::object();
  const Json& args = inv.json() ? *inv.json() : empty;
  const std::string label = target_label(args, inv);
  // Drops the 7 characters of "plugin:", so "plugin:window|close" becomes "window|close".
  const std::string op = name.substr(7);

  if (op == "app|version") return void(inv.responder.resolve(identity.version));
  if (op == "app|name") return void(inv.responder.resolve(identity.name));
  if (op == "app|identifier") return void(inv.responder.resolve(identity.identifier));
  if (op == "app|supports_multiple_windows") return void(inv.responder.resolve(true));
  if (op == "window|minimize") return answer(inv.responder, shell.minimize(label));
  if (op == "window|toggle_maximize" || op == "window|internal_toggle_maximize")
    return answer(inv.responder, shell.toggle_maximize(label));
  if (op == "window|close") return answer(inv.responder, shell.close(label));
  if (op == "window|destroy") return answer(inv.responder, shell.destroy(label));
  if (op == "window|set_title") return answer(inv.responder, shell.set_title(label, string_arg(args, "value")));
  if (op == "window|set_theme") {
    std::string value = string_arg(args, "value");
    // Any value but "light" or "dark", a missing one included, reaches the shell as an empty
    // optional and is not rejected here.
    std::optional<std::string> theme;
    if (value == "light" || value == "dark") theme = value;
    return answer(inv.responder, shell.set_theme(label, theme));
  }
  if (op == "window|start_dragging") return answer(inv.responder, shell.start_dragging(label));
  if (op == "window|is_maximized" || op == "window|is_minimized" || op == "window|is_visible") {
    auto g = shell.geometry(label);
    if (!g) return void(inv.responder.reject("window not found"));
    bool v = op == "window|is_maximized" ? g->maximized : op == "window|is_minimized" ? g->minimized : g->visible;
    return void(inv.responder.resolve(v));
  }
  // No window lookup here: a label other than the focused one resolves to false, even if no window
  // bears it.
  if (op == "window|is_focused") return void(inv.responder.resolve(shell.focused_window() == label));
  if (op == "window|title") {
    return void(inv.responder.reject("window title is not readable"));
  }
  if (op == "window|inner_size" || op == "window|outer_size") {
    auto g = shell.geometry(label);
    if (!g) return void(inv.responder.reject("window not found"));
    return void(inv.responder.resolve(Json{{"width", g->width}, {"height", g->height}}));
  }
  if (op == "window|inner_position" || op == "window|outer_position") {
    auto g = shell.geometry(label);
    if (!g) return void(inv.responder.reject("window not found"));
    return void(inv.responder.resolve(Json{{"x", g->x}, {"y", g->y}}));
  }
  if (op == "window|scale_factor") {
    auto g = shell.geometry(label);
    // A window that isn't found gives 1.0, unlike the size and position queries, which reject.
    return void(inv.responder.resolve(g ? g->scale : 1.0));
  }
  if (op == "window|get_all_windows") return void(inv.responder.resolve(shell.window_labels()));
  if (op == "event|emit") {
    // A missing payload is sent as null.
    shell.emit_all(string_arg(args, "event"), args.is_object() && args.contains("payload") ? args["payload"] : Json());
    return void(inv.responder.resolve(nullptr));
  }
  if (op == "event|emit_to") {
    // The target comes from its own key and doesn't default to the caller, as `label` does.
    return answer(inv.responder, shell.emit_to(string_arg(args, "target"), string_arg(args, "event"),
                                               args.is_object() && args.contains("payload") ? args["payload"] : Json()));
  }
  if (op == "event|listen" || op == "event|unlisten") return void(inv.responder.resolve(nullptr));
  // Resources belong to the caller, never to `label`; otherwise a page could reach another
  // window's images and menus by naming that window.
  const std::string& owner = inv.window_label;
  if (op == "image|new") {
    auto image = rgba_image(args);
    if (!image) return void(inv.responder.reject(image.error()));
    return void(inv.responder.resolve(resources.add_image(owner, std::move(*image))));
  }
  if (op == "menu|new") {
    // Missing items make an empty menu, which still gets an id.
    auto items = menu_items(args.is_object() ? args.value("items", Json::array()) : Json::array(), resources, owner);
    if (!items) return void(inv.responder.reject(items.error()));
    return void(inv.responder.resolve(resources.add_menu(owner, std::move(*items))));
  }
  if (op == "resources|close") {
    auto id = resource_id(args, "rid");
    // An unusable id, an unknown one and one owned by another window get the same answer.
    if (!id || !resources.close(owner, *id))
      return void(inv.responder.reject(str_cat("No resource ", args.is_object() ? args.value("rid", Json()).dump() : "null",
                                               " belongs to this page.")));
    return void(inv.responder.resolve(nullptr));
  }
  if (op == "menu|popup") {
    // A missing or non-numeric coordinate counts as 0.
    double x = args.is_object() && args.value("x", Json()).is_number() ? args["x"].get<double>() : 0;
    double y = args.is_object() && args.value("y", Json()).is_number() ? args["y"].get<double>() : 0;
    // A menu made with menu|new, or items given with the call.
    std::expected<std::vector<MenuItem>, std::string> items;
    // The key alone decides: a bad "rid" is rejected even when the call also carries items.
    if (args.is_object() && args.contains("rid")) {
      auto id = resource_id(args, "rid");
      auto menu = id ? resources.menu(owner, *id) : std::nullopt;
      if (!menu) return void(inv.responder.reject(str_cat("No menu ", args["rid"].dump(), " belongs to this page.")));
      items = std::move(*menu);
    } else {
      // Items given inline are never stored, so the page has no id to close afterwards.
      items = menu_items(args.is_object() ? args.value("items", Json::array()) : Json::array(), resources, owner);
      if (!items) return void(inv.responder.reject(items.error()));
    }
    // The callback holds its own copy, since it may run after this function has returned and `inv`
    // is only a reference.
    Responder responder = inv.responder;
    auto r = shell.popup_menu(label, *items, x, y, [responder](std::optional<std::string> id) {
      if (id)
        responder.resolve(*id);
      else
        responder.resolve(nullptr);
    });
    // On success nothing is answered here; the callback does that with the chosen id, or null when
    // there is none.
    if (!r) inv.responder.reject(r.error());
    return;
  }
  if (op == "opener|open_url") {
    std::string url = string_arg(args, "url");
    // A second check after the operation gate: the page may be allowed to open addresses, yet not
    // this one. A missing url is put to the gate as an empty string.
    if (!url_gate(url)) return void(inv.responder.reject(str_cat("Not allowed to open url ", url)));
    return answer(inv.responder, shell.open_url(url));
  }
  inv.responder.reject(str_cat(op, " is not supported by this shell"));
}

}  // namespace quorvane::platform
