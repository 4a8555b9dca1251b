// The editor package's stylesheet stays a link of the page, before the application's,
// although its code loads as chunks of the editor.
import "./editor/packageStyles";
import { markStartup } from "./host/startupTrace";
import { mountPage } from "./mount";
// Imported after everything the page script pulls in, so the application stylesheet comes
// last and wins over the editor package's.
import "./styles/app.css";

markStartup("navigation", performance.timeOrigin);
markStartup("script");
mountPage();
requestAnimationFrame(() => markStartup("shell"));
