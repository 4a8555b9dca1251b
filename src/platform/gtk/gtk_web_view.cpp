#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <malloc.h>

#include <memory>
#include <utility>

#include "core/identity.hpp"
#include "platform/drag_region_script.hpp"
#include "platform/gtk/gpu_presence.hpp"
#include "platform/gtk/gtk_shell_internal.hpp"
#include "platform/gtk/gtk_startup_trace.hpp"
#include "platform/startup_trace.hpp"

namespace quorvane::platform {

namespace {

using Window = GtkShell::Window;

constexpr const char* kScheme = "quorvane";
constexpr const char* kOrigin = "quorvane://localhost";
constexpr const char* kMessageHandler = "kesti";

// A message of this size or more leaves its copies' pages free when it is answered.
constexpr std::size_t kLargeMessage = 1 << 20;

// The allocator keeps the pages of freed large buffers (a note's text in a message, its
// JSON, its copy for the store) for reuse; a large note would hold them as long as the
// window lives. Handing them back once things are quiet costs a few milliseconds. Not
// sooner: while the user types, the next checkpoint would fault the same pages in again.
void release_freed_pages_soon() {
  static guint pending = 0;
  if (pending != 0) g_source_remove(pending);
  pending = g_timeout_add_full(G_PRIORITY_LOW, 2000, [](gpointer) -> gboolean {
    pending = 0;
    malloc_trim(0);
    return G_SOURCE_REMOVE;
  }, nullptr, nullptr);
}

void add_script(WebKitUserContentManager* manager, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = self->core_.serve(path ? path : "");
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* bytes = new std::vector<std::uint8_t>(std::move(served->bytes));
  GInputStream* stream = g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()), nullptr);
  g_object_set_data_full(G_OBJECT(stream), "quorvane-bytes", bytes,
                         [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); });
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
  webkit_uri_scheme_response_set_content_type(response, served->mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : served->headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The page's message as UTF-8 ("", no invocation, when it is no string), or
// nothing when it holds an unpaired surrogate: that has no UTF-8 form, and
// converting it anyway cuts the text short without telling. Every byte
// counts, a NUL included, so that nothing after one is dropped unseen.
std::optional<std::string> message_text(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::string();
  auto check = GRef<JSCValue>::adopt(
      jsc_context_evaluate(jsc_value_get_context(value), "(text) => text.isWellFormed()", -1));
  if (!check || !jsc_value_is_function(check.get())) return std::nullopt;
  auto verdict = GRef<JSCValue>::adopt(jsc_value_function_call(check.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
  if (!verdict || !jsc_value_to_boolean(verdict.get())) return std::nullopt;
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (!bytes) return std::string();
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text = data ? std::string(data, size) : std::string();
  g_bytes_unref(bytes);
  return text;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
  auto* window = static_cast<Window*>(data);
  GtkShell* self = window->shell;
  webkit_script_message_reply_ref(reply);
  // The reply is given later, in the message's own context. The last copy of the holder
  // may go on the thread that answered; WebKit's objects are released on the main thread
  // only (elsewhere, or a context of our own, corrupts its heap under large replies).
  struct ReplyHolder {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    ReplyHolder(WebKitScriptMessageReply* r, JSCContext* c) : reply(r), context(JSC_CONTEXT(g_object_ref(c))) {}
    ReplyHolder(const ReplyHolder&) = delete;
    ReplyHolder& operator=(const ReplyHolder&) = delete;
    ~ReplyHolder() {
      if (g_main_context_is_owner(g_main_context_default())) {
        release(new std::pair(reply, context));
        return;
      }
      g_idle_add_full(G_PRIORITY_DEFAULT, release, new std::pair(reply, context), nullptr);
    }
    static gboolean release(gpointer data) {
      std::unique_ptr<std::pair<WebKitScriptMessageReply*, JSCContext*>> held(
          static_cast<std::pair<WebKitScriptMessageReply*, JSCContext*>*>(data));
      webkit_script_message_reply_unref(held->first);
      g_object_unref(held->second);
      return G_SOURCE_REMOVE;
    }
  };
  auto holder = std::make_shared<ReplyHolder>(reply, jsc_value_get_context(value));

  const char* uri = webkit_web_view_get_uri(window->view);
  const bool local_origin = uri && std::string_view(uri).starts_with(std::string(kOrigin) + "/");
  auto message = message_text(value);
  const bool large = message && message->size() >= kLargeMessage;
  Responder::Sink answered = [holder, large, alive = self->alive_](Answer answer) {
    // Replies go out on the main thread, wherever the answer was given.
    post_while_alive(alive, [holder, large, text = reply_envelope(answer)] {
      JSCValue* result = jsc_value_new_string(holder->context, text.c_str());
      webkit_script_message_reply_return_value(holder->reply, result);
      g_object_unref(result);
      if (large || text.size() >= kLargeMessage) release_freed_pages_soon();
    });
  };
  if (!message) {
    Responder(std::move(answered)).reject(kNotUnicode);
    return TRUE;
  }
  self->core_.receive(*self, self->command_handler_, std::move(*message), window->label, local_origin, std::move(answered));
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    // The web view shows only our own pages; nothing navigates it elsewhere.
    if (!uri || !std::string_view(uri).starts_with(std::string(kOrigin) + "/")) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;  // the page draws its own context menus
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* window = static_cast<Window*>(data);
  GtkShell* self = window->shell;
  std::string label = window->label;
  for (auto& plugin : self->plugins_)
    if (plugin.on_page_load) plugin.on_page_load(*self, label);
}

// The automation session drives our windows; it gets the main window first.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  if (auto it = self->windows_.find(kMainLabel); it != self->windows_.end()) return it->second->view;
  if (!self->windows_.empty()) return self->windows_.begin()->second->view;
  return nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  const ShellSetup& setup = self->core_.setup();
  webkit_application_info_set_name(info, setup.identity.name.c_str());
  webkit_application_info_set_version(info, static_cast<guint64>(setup.version_major),
                                      static_cast<guint64>(setup.version_minor),
                                      static_cast<guint64>(setup.version_patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&on_automation_create_view), self);
}

}  // namespace

void GtkShell::set_up_web_context() {
  web_context_ = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
  startup_trace::mark("web-context");
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_web_context_register_uri_scheme(web_context_.get(), kScheme, &on_scheme_request, this, nullptr);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
    g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(&on_automation_started), this);
  }
}

GtkWidget* GtkShell::create_web_view(Window& window, const WindowConfig& config) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  window.manager = manager;
  for (const auto& script : core_.scripts_for(config.label, config.initialization_script)) add_script(manager, script);
  add_script(manager, drag_region_script());
  if (options_.automation) {
    // Lets an automated test see every policy violation from the first moment of the page.
    add_script(manager,
               "window.__quorvanePolicyViolations = [];"
               "document.addEventListener('securitypolicyviolation', (e) => "
               "window.__quorvanePolicyViolations.push(e.effectiveDirective + ' ' + e.blockedURI));");
  }
  std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(&on_script_message), &window);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler, nullptr);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(),
                                            "user-content-manager", manager, "is-controlled-by-automation",
                                            options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(manager);  // the view holds it now
  window.view = WEBKIT_WEB_VIEW(view);
  if (windows_.empty()) trace_web_view(manager, window.view);
  WebKitSettings* settings = webkit_web_view_get_settings(window.view);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // Without a GPU device GL is drawn by the CPU: WebKit's GL compositing then only adds
  // work, and it holds back the window's first paint while the page is busy.
  if (!gpu_device_present())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
  webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
  if (config.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(window.view, &clear);
  }
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
  g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), &window);
  g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), &window);
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), &window);

  std::string url = config.url;
  while (url.starts_with('/')) url.erase(0, 1);
  webkit_web_view_load_uri(window.view, (std::string(kOrigin) + "/" + url).c_str());
  return view;
}

void GtkShell::run_script(Window& w, const std::string& script) {
  webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

ShellResult GtkShell::emit_text_to(std::string_view label, std::string_view event, std::string payload) {
  if (!has_window(label)) return std::unexpected(str_cat("window `", label, "` not found"));
  std::string target(label);
  std::string script = event_script(event, target, payload);
  post_to_main([this, target, script, name = std::string(event), payload = std::move(payload)] {
    if (auto it = windows_.find(target); it != windows_.end()) run_script(*it->second, script);
    listeners_.deliver(target, name, payload);
  });
  return {};
}

void GtkShell::emit_text_all(std::string_view event, std::string payload) {
  std::string script = event_script(event, std::nullopt, payload);
  post_to_main([this, script, name = std::string(event), payload = std::move(payload)] {
    for (auto& [label, window] : windows_) run_script(*window, script);
    listeners_.deliver("", name, payload);
  });
}

ShellResult GtkShell::eval(std::string_view label, std::string_view script) {
  return with_window(label, [&](Window& w) { run_script(w, std::string(script)); });
}

}  // namespace quorvane::platform
