/*
 * Adds the first draws and load steps of a web view to the start-up trace. The page's messages go
 * to the trace as they come, and each leaves a name behind that the next draw turns into a
 * "-drawn" mark. Both handlers share one record, owned by the view.
 */
#include "platform/gtk/gtk_startup_trace.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/startup_trace.hpp"

namespace quorvane::platform {

namespace {

constexpr const char* kHandler = "quorvaneTrace";

// What the view waits to draw: the names of the page marks since its last draw.
struct ViewTrace {
  std::string pending;
  bool drawn = false;
};

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  std::string message(text);
  g_free(text);
  startup_trace::page_message(message);
  auto* trace = static_cast<ViewTrace*>(data);
  // The name is all before the last space: "editor ready 42" leaves "editor ready". A message
  // without a space leaves `pending` as it was, and a newer name replaces one not yet drawn.
  if (auto space = message.rfind(' '); space != std::string::npos) trace->pending = message.substr(0, space);
}

gboolean on_draw(GtkWidget*, cairo_t*, gpointer data) {
  auto* trace = static_cast<ViewTrace*>(data);
  if (!trace->drawn) {
    trace->drawn = true;
    startup_trace::mark("view-drawn");
  }
  if (!trace->pending.empty()) {
    startup_trace::mark(trace->pending + "-drawn");
    trace->pending.clear();
  }
  // FALSE lets the drawing go on to other handlers.
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) startup_trace::mark("page-committed");
  if (event == WEBKIT_LOAD_FINISHED) startup_trace::mark("page-loaded");
}

}  // namespace

void trace_web_view(WebKitUserContentManager* manager, WebKitWebView* view) {
  if (!startup_trace::enabled()) return;
  auto* trace = new ViewTrace;
  g_object_set_data_full(G_OBJECT(view), "quorvane-startup-trace", trace,
                         [](gpointer p) { delete static_cast<ViewTrace*>(p); });
  std::string signal = std::string("script-message-received::") + kHandler;
  // Connected before the handler is registered, so no early message is missed.
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), trace);
  webkit_user_content_manager_register_script_message_handler(manager, kHandler);
  // Runs after the view's own draw handler, so the mark follows the painting.
  g_signal_connect_after(view, "draw", G_CALLBACK(on_draw), trace);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace quorvane::platform
