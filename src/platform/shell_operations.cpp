#include "platform/shell_operations.hpp"

#include "core/str_cat.hpp"

namespace quorvane::platform {

namespace {

std::string string_arg(const Json& args, const char* key) {
  if (!args.is_object()) return {};
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<MenuItem> menu_items(const Json& items) {
  std::vector<MenuItem> out;
  if (!items.is_array()) return out;
  for (const auto& item : items) {
    if (!item.is_object()) continue;
    MenuItem m;
    if (item.value("separator", false) == true) {
      out.push_back(std::move(m));  // an entry without a label is a separator
      continue;
    }
    m.id = string_arg(item, "id");
    m.label = string_arg(item, "text");
    m.accelerator = string_arg(item, "accelerator");
    if (auto e = item.find("enabled"); e != item.end() && e->is_boolean()) m.enabled = e->get<bool>();
    if (auto c = item.find("checked"); c != item.end() && c->is_boolean()) {
      m.checkable = true;
      m.checked = c->get<bool>();
    }
    if (auto sub = item.find("items"); sub != item.end()) m.items = menu_items(*sub);
    out.push_back(std::move(m));
  }
  return out;
}

// Window operations act on the window named by `label`, defaulting to the caller.
std::string target_label(const Json& args, const Invocation& inv) {
  std::string label = string_arg(args, "label");
  return label.empty() ? inv.window_label : label;
}

void answer(const Responder& responder, ShellResult result) {
  if (result)
    responder.resolve(nullptr);
  else
    responder.reject(result.error());
}

}  // namespace

void route_invocation(Shell& shell, const ShellIdentity& identity, const OperationGate& gate, const UrlGate& url_gate,
                      const std::function<bool(Invocation&)>& command_handler, Invocation& inv) {
  const std::string& name = inv.command;
  if (!name.starts_with("plugin:")) {
    // The application's own commands are open to local pages only.
    if (inv.local_origin && command_handler && command_handler(inv)) return;
    inv.responder.reject(str_cat("Command ", name, " not found"));
    return;
  }
  if (!gate(name, inv.window_label, inv.local_origin)) {
    inv.responder.reject(str_cat(name, " is not allowed for this page"));
    return;
  }
  const Json empty = Json::object();
  const Json& args = inv.json() ? *inv.json() : empty;
  const std::string label = target_label(args, inv);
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
    return void(inv.responder.resolve(g ? g->scale : 1.0));
  }
  if (op == "window|get_all_windows") return void(inv.responder.resolve(shell.window_labels()));
  if (op == "event|emit") {
    shell.emit_all(string_arg(args, "event"), args.is_object() && args.contains("payload") ? args["payload"] : Json());
    return void(inv.responder.resolve(nullptr));
  }
  if (op == "event|emit_to") {
    return answer(inv.responder, shell.emit_to(string_arg(args, "target"), string_arg(args, "event"),
                                               args.is_object() && args.contains("payload") ? args["payload"] : Json()));
  }
  if (op == "event|listen" || op == "event|unlisten") return void(inv.responder.resolve(nullptr));
  if (op == "menu|popup") {
    double x = args.is_object() && args.value("x", Json()).is_number() ? args["x"].get<double>() : 0;
    double y = args.is_object() && args.value("y", Json()).is_number() ? args["y"].get<double>() : 0;
    Responder responder = inv.responder;
    auto r = shell.popup_menu(label, menu_items(args.is_object() ? args.value("items", Json::array()) : Json::array()),
                              x, y, [responder](std::optional<std::string> id) {
                                if (id)
                                  responder.resolve(*id);
                                else
                                  responder.resolve(nullptr);
                              });
    if (!r) inv.responder.reject(r.error());
    return;
  }
  if (op == "opener|open_url") {
    std::string url = string_arg(args, "url");
    if (!url_gate(url)) return void(inv.responder.reject(str_cat("Not allowed to open url ", url)));
    return answer(inv.responder, shell.open_url(url));
  }
  inv.responder.reject(str_cat(op, " is not supported by this shell"));
}

}  // namespace quorvane::platform
