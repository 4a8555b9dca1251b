/*
 * Builds the scripts that give a page its bridge to the host. Order matters: the internals script
 * defines the message channel and the listener table, the core script wraps them as
 * window.__KESTI__, and the dialog and opener scripts add their calls to that object. A script
 * whose base is absent returns or skips that part without an error, so a wrong order shows up as
 * missing functions.
 */
#include "app/page_scripts.hpp"

#include <nlohmann/json.hpp>

namespace quorvane {

// Puts the label in as a JSON string, so a label with a quote, such as a"b, stays one JavaScript
// literal. Run again in the same page, the script returns at once and keeps the registered
// listeners. dispatch walks a copy of them, passes over those removed by an earlier handler, and
// throws a handler's error later from a timer so that the rest still run.
std::string internals_script(const std::string& window_label) {
  // The reply of postMessage carries {"ok":true,"value":...} or {"ok":false,"error":"..."}.
  return "(() => {\n"
         "  if (window.__KESTI_INTERNALS__) return;\n"
         "  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kesti;\n"
         "  const listeners = new Map();\n"
         "  let nextId = 1;\n"
         "  const internals = {\n"
         "    metadata: { currentWindow: { label: " +
         nlohmann::json(window_label).dump() +
         " } },\n"
         "    invoke(cmd, args) {\n"
         "      if (!handler) return Promise.reject('The host is not reachable.');\n"
         "      let message;\n"
         "      try { message = JSON.stringify({ cmd: String(cmd), payload: args === undefined ? {} : args }); }\n"
         "      catch (e) { return Promise.reject(String(e)); }\n"
         "      return handler.postMessage(message).then((reply) => {\n"
         "        const answer = typeof reply === 'string' ? JSON.parse(reply) : reply;\n"
         "        if (answer && answer.ok) return answer.value;\n"
         "        throw answer ? answer.error : 'The host gave no answer.';\n"
         "      });\n"
         "    },\n"
         "    listen(event, handlerFn) {\n"
         "      const id = nextId++;\n"
         "      listeners.set(id, { event: String(event), handler: handlerFn });\n"
         "      return id;\n"
         "    },\n"
         "    unlisten(id) { listeners.delete(id); },\n"
         "    dispatch(message) {\n"
         "      for (const [id, entry] of Array.from(listeners.entries())) {\n"
         "        if (entry.event !== message.event || !listeners.has(id)) continue;\n"
         "        try { entry.handler({ event: message.event, id, target: message.target, payload: message.payload }); }\n"
         "        catch (e) { setTimeout(() => { throw e; }); }\n"
         "      }\n"
         "    },\n"
         "  };\n"
         "  Object.defineProperty(window, '__KESTI_INTERNALS__', { value: Object.freeze(internals), configurable: false });\n"
         "})();\n";
}

// Missing arguments and payloads are replaced before sending, because JSON.stringify drops
// undefined members. event.listen hears an event whatever its target, while window.listen wants a
// null target or the window's own label: in window `a`, an event for `b` reaches only the former.
// Both resolve to a function that unregisters the handler.
std::string core_page_script() {
  return R"JS((() => {
  const internals = window.__KESTI_INTERNALS__;
  if (!internals || window.__KESTI__) return;
  const invoke = (cmd, args) => internals.invoke(cmd, args === undefined ? {} : args);
  const label = internals.metadata.currentWindow.label;
  window.__KESTI__ = {
    core: { invoke },
    event: {
      listen: (event, handler) => Promise.resolve(internals.listen(event, handler)).then((id) => () => internals.unlisten(id)),
      emit: (event, payload) => invoke('plugin:event|emit', { event, payload: payload === undefined ? null : payload }),
      emitTo: (target, event, payload) => invoke('plugin:event|emit_to', { target, event, payload: payload === undefined ? null : payload }),
    },
    app: {
      getVersion: () => invoke('plugin:app|version'),
      getName: () => invoke('plugin:app|name'),
      getIdentifier: () => invoke('plugin:app|identifier'),
    },
    window: {
      label,
      minimize: () => invoke('plugin:window|minimize', { label }),
      toggleMaximize: () => invoke('plugin:window|toggle_maximize', { label }),
      close: () => invoke('plugin:window|close', { label }),
      setTitle: (value) => invoke('plugin:window|set_title', { label, value }),
      isMaximized: () => invoke('plugin:window|is_maximized', { label }),
      // Events sent to this window or to every window.
      listen: (event, handler) => {
        const id = internals.listen(event, (e) => { if (e.target === null || e.target === label) handler(e); });
        return Promise.resolve(() => internals.unlisten(id));
      },
      onResized: (handler) => window.__KESTI__.window.listen('kesti://resize', handler),
    },
  };
})();
)JS";
}

// Options left out become an empty object; results and failures come back through the promise of
// invoke.
std::string dialog_page_script() {
  return R"JS((() => {
  const bridge = window.__KESTI__;
  if (!bridge) return;
  const invoke = bridge.core.invoke;
  bridge.dialog = {
    open: (options) => invoke('plugin:dialog|open', { options: options || {} }),
    save: (options) => invoke('plugin:dialog|save', { options: options || {} }),
    message: (message, options) => invoke('plugin:dialog|message', { message, options: options || {} }),
  };
})();
)JS";
}

// A plain left click on a link with target _blank, or one with Ctrl or Shift held on another link,
// is sent to the opener; meta or alt clicks, and those the page has already cancelled, are left
// alone. The default is prevented only after the scheme passes, so other schemes keep the page's
// normal behaviour. The click part needs just the internals, so it works without window.__KESTI__.
std::string opener_page_script() {
  return R"JS((() => {
  const bridge = window.__KESTI__;
  if (bridge) {
    bridge.opener = { openUrl: (url) => bridge.core.invoke('plugin:opener|open_url', { url: String(url) }) };
  }
  const internals = window.__KESTI_INTERNALS__;
  if (!internals) return;
  // Links meant for a new window open in the system's default application.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, window.location.href); } catch { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    event.preventDefault();
    internals.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();
)JS";
}

}  // namespace quorvane
