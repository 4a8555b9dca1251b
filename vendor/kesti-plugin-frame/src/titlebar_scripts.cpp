/*
 * Builds the JavaScript text that gives a page its own title bar and caption buttons. Two stored
 * scripts serve as templates: the first adds a fixed bar with a drag region, and the second finds
 * that bar by its data-kesti-frame-tb attribute and fills it with buttons, so they are joined in
 * that order. build_titlebar_scripts works on copies and swaps quoted strings for the height,
 * width, colours and button list. The replacement is plain text matching, so the scripts and the
 * search strings have to be edited together.
 */
#include "kesti-plugin-frame/src/titlebar_scripts.hpp"

#include <nlohmann/json.hpp>

#include "kesti-plugin-frame/src/lib.hpp"

namespace kesti_frame {
namespace {

// Needs document.body to exist, as it inserts the bar as the first child. The attribute doubles as
// the marker that stops a second run from adding another bar. "32px" is both the default height
// and the text that gets replaced.
constexpr const char* kTitlebarScript = R"JS((function () {
  if (document.querySelector("[data-kesti-frame-tb]")) return;
  var bar = document.createElement("div");
  bar.setAttribute("data-kesti-frame-tb", "");
  bar.setAttribute("role", "group");
  bar.setAttribute("aria-label", "Window controls");
  var style = bar.style;
  style.top = "0";
  style.left = "0";
  style.zIndex = "100";
  style.width = "100%";
  style.height = "32px";
  style.display = "flex";
  style.position = "fixed";
  style.alignItems = "end";
  style.justifyContent = "end";
  style.backgroundColor = "transparent";
  var region = document.createElement("div");
  region.style.width = "100%";
  region.style.height = "100%";
  region.style.background = "transparent";
  region.setAttribute("data-kesti-drag-region", "");
  bar.appendChild(region);
  document.body.insertBefore(bar, document.body.firstChild);
})();)JS";

// run retries every 10 ms until window.__KESTI__.window exists. Pointer events on the page and
// snap events from the overlay both end in setActiveControl, so at most one button is lit;
// "frame-tb-maximize" under the pointer makes "maximize" the active name. The snap event names
// must equal the constants in snap.hpp. tryAction refuses an action within 200 ms of the last
// accepted one, or until 100 ms after that one settles, so a page click followed 50 ms later by a
// snap click toggles once. Close calls the window directly, without this lock.
constexpr const char* kControlsScript = R"JS((function () {
  var BUTTON_HOVER_BG_LIGHT = "__BUTTON_HOVER_BG_LIGHT__";
  var BUTTON_HOVER_BG_DARK = "__BUTTON_HOVER_BG_DARK__";
  var PREFIX = "frame-tb-";
  var ICONS = {
    minimize: { width: 10, height: 1, path: "M0 0h10v1H0z" },
    maximize: { width: 10, height: 10, path: "M2 0h6a2 2 0 0 1 2 2v6a2 2 0 0 1-2 2H2a2 2 0 0 1-2-2V2a2 2 0 0 1 2-2zm0 1a1 1 0 0 0-1 1v6a1 1 0 0 0 1 1h6a1 1 0 0 0 1-1V2a1 1 0 0 0-1-1z" },
    restore: { width: 10, height: 11, path: "M3 0h5a2 2 0 0 1 2 2v5a2 2 0 0 1-2 2V8a1 1 0 0 0 1-1V2a1 1 0 0 0-1-1H3a1 1 0 0 0-1 1H1a2 2 0 0 1 2-2zM2 3h5a2 2 0 0 1 2 2v4a2 2 0 0 1-2 2H2a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2zm0 1a1 1 0 0 0-1 1v4a1 1 0 0 0 1 1h5a1 1 0 0 0 1-1V5a1 1 0 0 0-1-1z" },
    close: { width: 10, height: 10, path: "M.7 0 5 4.3 9.3 0l.7.7L5.7 5l4.3 4.3-.7.7L5 5.7.7 10 0 9.3 4.3 5 0 .7z" }
  };
  var buttons = new Map();
  var activeControl = null;

  function icon(name) {
    var shape = ICONS[name];
    var ns = "http://www.w3.org/2000/svg";
    var svg = document.createElementNS(ns, "svg");
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("fill", "none");
    svg.setAttribute("width", String(shape.width));
    svg.setAttribute("height", String(shape.height));
    svg.setAttribute("viewBox", "0 0 " + shape.width + " " + shape.height);
    var path = document.createElementNS(ns, "path");
    path.setAttribute("d", shape.path);
    path.setAttribute("fill", "currentColor");
    path.setAttribute("fill-opacity", "0.8956");
    svg.appendChild(path);
    return svg;
  }

  function run() {
    var shell = window.__KESTI__;
    if (!shell || !shell.window) {
      setTimeout(run, 10);
      return;
    }
    var current = shell.window;

    function updateFrameInset() {
      var first = document.getElementById(PREFIX + "minimize");
      if (!first) return;
      var left = first.getBoundingClientRect().left;
      document.documentElement.style.setProperty("--kesti-frame-controls-width", (window.innerWidth - left) + "px");
    }

    function getButtonHoverBg() {
      return window.matchMedia && window.matchMedia("(prefers-color-scheme: dark)").matches
        ? BUTTON_HOVER_BG_DARK
        : BUTTON_HOVER_BG_LIGHT;
    }

    function renderHover() {
      buttons.forEach(function (entry, name) {
        var background = "transparent";
        if (name === activeControl) background = entry.isClose ? entry.button.dataset.closeHoverBg : getButtonHoverBg();
        entry.button.style.backgroundColor = background;
      });
    }

    function setActiveControl(name) {
      activeControl = name;
      renderHover();
    }

    function hitTestControls(x, y) {
      var element = document.elementFromPoint(x, y);
      var control = element && element.closest ? element.closest("[id^='" + PREFIX + "']") : null;
      setActiveControl(control ? control.id.slice(PREFIX.length) : null);
    }

    window.__kestiFrameNativeMove = hitTestControls;
    window.addEventListener("pointermove", function (event) { hitTestControls(event.clientX, event.clientY); }, true);
    window.addEventListener("pointerleave", function () { setActiveControl(null); }, true);
    if (window.matchMedia) {
      var scheme = window.matchMedia("(prefers-color-scheme: dark)");
      if (scheme.addEventListener) scheme.addEventListener("change", renderHover);
    }

    function createButton(bar, name) {
      var button = document.createElement("button");
      button.id = PREFIX + name;
      var style = button.style;
      style.width = "46px";
      style.height = "32px";
      style.color = "currentColor";
      style.border = "none";
      style.padding = "0";
      style.outline = "none";
      style.display = "flex";
      style.cursor = "default";
      style.boxShadow = "none";
      style.borderRadius = "0";
      style.alignItems = "center";
      style.justifyContent = "center";
      style.transition = "background 0.1s";
      style.backgroundColor = "transparent";
      button.dataset.closeHoverBg = "__CLOSE_HOVER_BG__";
      buttons.set(name, { button: button, isClose: name === "close" });

      var actionLock = false;
      var lastAction = 0;
      function setHover(on) {
        if (on) setActiveControl(name);
        else if (activeControl === name) setActiveControl(null);
      }
      function tryAction(action) {
        var now = Date.now();
        if (actionLock || now - lastAction < 200) return;
        actionLock = true;
        lastAction = now;
        setHover(false);
        var release = function () { setTimeout(function () { actionLock = false; }, 100); };
        var result;
        try { result = action(); } catch (error) { result = Promise.reject(error); }
        Promise.resolve(result).then(release, release);
      }
      button.addEventListener("mouseenter", function () { setHover(true); });
      button.addEventListener("mouseleave", function () { setHover(false); });

      if (name === "minimize") {
        button.appendChild(icon("minimize"));
        button.setAttribute("aria-label", "Minimize window");
        button.addEventListener("click", function (event) {
          event.preventDefault();
          tryAction(function () { return current.minimize(); });
        });
      } else if (name === "maximize") {
        button.appendChild(icon("maximize"));
        button.setAttribute("aria-label", "Maximize window");
        var toggle = function (event) {
          if (event && event.preventDefault) event.preventDefault();
          tryAction(function () { return current.toggleMaximize(); });
        };
        button.addEventListener("click", toggle);
        var on = function () { setHover(true); };
        current.listen("kesti-frame://snap/mousemove", function (event) {
          var point = event.payload;
          if (Array.isArray(point)) hitTestControls(point[0], point[1]);
        });
        current.listen("kesti-frame://snap/mouseenter", on);
        current.listen("kesti-frame://snap/mousedown", on);
        current.listen("kesti-frame://snap/mouseup", on);
        current.listen("kesti-frame://snap/mouseleave", function () { setHover(false); });
        current.listen("kesti-frame://snap/click", function () { toggle(); });
        current.onResized(function () {
          current.isMaximized().then(function (maximized) {
            button.replaceChildren(icon(maximized ? "restore" : "maximize"));
            button.setAttribute("aria-label", maximized ? "Restore window" : "Maximize window");
          });
        });
      } else if (name === "close") {
        button.appendChild(icon("close"));
        button.setAttribute("aria-label", "Close window");
        button.addEventListener("click", function () { current.close(); });
      }
      bar.appendChild(button);
    }

    function setupControls() {
      var bar = document.querySelector("[data-kesti-frame-tb]");
      if (!bar || bar.querySelector("[id^='" + PREFIX + "']")) return;
      ["minimize", "maximize", "close"].forEach(function (name) { createButton(bar, name); });
      requestAnimationFrame(updateFrameInset);
      window.addEventListener("resize", updateFrameInset);
    }

    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", setupControls);
    else setupControls();
  }

  run();
})();
)JS";

// Has to match the array in setupControls character for character, spaces included; otherwise the
// search finds nothing and all three buttons stay.
constexpr const char* kDefaultList = R"(["minimize", "maximize", "close"])";

// The search resumes after the inserted text, so replacing "32px" with itself still ends. The from
// text must not be empty: it would match at every position and the loop would not finish.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Adds the quotes but no escapes, so the text must hold no quote or backslash.
std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A value of 40 gives "40px" with the quotes included, the form in which the templates hold their
// sizes.
std::string pixels(std::uint32_t value) { return in_quotes(std::to_string(value) + "px"); }

}  // namespace

const std::string& titlebar_script_template() {
  // Built once, on the first call. A raw string's line breaks are plain LF, so each gets a CR in
  // front; the last line has no break and stays as it is.
  static const std::string text = [] {
    std::string crlf;
    for (char c : std::string_view(kTitlebarScript)) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    return crlf;
  }();
  return text;
}

const std::string& controls_script_template() {
  // This text keeps its LF line ends, unlike the title-bar one.
  static const std::string text = kControlsScript;
  return text;
}

// An empty list is not the same as no list: it becomes [] and gives no buttons. Buttons are
// appended in list order, and a name other than the three known ones gives a button with no icon
// or action.
std::string build_titlebar_scripts(std::uint32_t height, const std::optional<std::vector<std::string>>& controls) {
  const std::string height_text = pixels(height);
  // A copy, as the stored template must keep its default sizes for the next call.
  std::string titlebar = titlebar_script_template();
  // The quotes are part of the match, so the value replaces a whole string literal.
  replace_all(titlebar, "\"32px\"", height_text);

  std::string script = controls_script_template();
  replace_all(script, "\"32px\"", height_text);
  replace_all(script, "\"46px\"", pixels(frame_button_width()));
  // This colour is stored on each button but used for the close button alone; the two below are
  // picked by the page's colour scheme.
  replace_all(script, "\"__CLOSE_HOVER_BG__\"", in_quotes(frame_colour(FrameColour::close_hover)));
  replace_all(script, "\"__BUTTON_HOVER_BG_LIGHT__\"", in_quotes(frame_colour(FrameColour::hover_light)));
  replace_all(script, "\"__BUTTON_HOVER_BG_DARK__\"", in_quotes(frame_colour(FrameColour::hover_dark)));
  if (controls) {
    std::string list = "[";
    for (std::size_t i = 0; i < controls->size(); ++i) {
      if (i) list += ", ";
      // dump quotes and escapes the name, so a quote in it can't end the JavaScript string early.
      // The replace handler turns invalid UTF-8 into U+FFFD where the default would throw.
      list += nlohmann::json((*controls)[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    list += "]";
    // For minimize and close the script's array becomes ["minimize", "close"].
    replace_all(script, kDefaultList, list);
  }
  // The title bar comes first: setupControls looks for its element and returns without adding
  // buttons if it is missing.
  return titlebar + "\n" + script;
}

}  // namespace kesti_frame
