#pragma once

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace quorvane::platform {

// When the start-up trace is on: the page may send its marks through the handler
// "quorvaneTrace", the view's load steps are marked, and after each page mark the
// next time the view is drawn on the window ("<mark>-drawn"). Otherwise does nothing.
void trace_web_view(WebKitUserContentManager* manager, WebKitWebView* view);

}  // namespace quorvane::platform
