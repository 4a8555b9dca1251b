#include "platform/drag_region_script.hpp"

namespace quorvane::platform {

const std::string& drag_region_script() {
  // Moving starts on the first move, not on the press: a window-manager move
  // begun at the press would swallow the second click of a double click.
  static const std::string script = R"JS((() => {
  const internals = window.__KESTI_INTERNALS__;
  if (!internals || window.__kestiDragRegions) return;
  Object.defineProperty(window, '__kestiDragRegions', { value: true });
  const label = internals.metadata.currentWindow.label;
  const isRegion = (target) => target instanceof Element && target.hasAttribute('data-kesti-drag-region');
  let pressed = false;
  document.addEventListener('mousedown', (event) => {
    pressed = false;
    if (event.button !== 0 || event.defaultPrevented || !isRegion(event.target)) return;
    event.preventDefault();
    if (event.detail === 2) {
      internals.invoke('plugin:window|internal_toggle_maximize', { label }).catch(() => {});
      return;
    }
    pressed = true;
  });
  document.addEventListener('mousemove', (event) => {
    if (!pressed) return;
    pressed = false;
    if (!(event.buttons & 1)) return;
    internals.invoke('plugin:window|start_dragging', { label }).catch(() => {});
  });
  document.addEventListener('mouseup', () => { pressed = false; });
})();
)JS";
  return script;
}

}  // namespace quorvane::platform
