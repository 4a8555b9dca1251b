// The shell's page API: the only code that talks to the host's page internals.

/** An event as the host dispatches it into the page; `target` null means every window. */
export interface HostEvent<T = unknown> {
  event: string;
  target: string | null;
  payload: T;
}

/** What the host puts on the page before any script runs; tests put a fake in its place. */
export interface ShellHost {
  invoke(command: string, args: unknown): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent) => void): number;
  unlisten(id: number): void;
  metadata: { currentWindow: { label: string } };
}

declare global {
  interface Window {
    __KESTI_INTERNALS__?: ShellHost;
  }
}

export type Unlisten = () => void;

/**
 * One entry of a native popup menu; the host answers the chosen entry's id. In `text` a
 * single "&" marks the access key and "&&" is a literal "&". `icon` is an image made
 * with `newImage`; `items` make the entry a submenu.
 */
export type PopupMenuItem =
  | {
      id?: string;
      text: string;
      enabled?: boolean;
      checked?: boolean;
      icon?: number;
      items?: PopupMenuItem[];
    }
  | { separator: true };

export type WindowTheme = "light" | "dark" | null;

// Decided once, when the script is evaluated; setShellHost exists for tests only.
let host: ShellHost | null =
  (typeof window === "undefined" ? undefined : window.__KESTI_INTERNALS__) ??
  null;

export function inHost(): boolean {
  return host !== null;
}

export function setShellHost(fake: ShellHost | null): void {
  host = fake;
}

// Outside the host this is null on purpose: a call then fails with the script's own
// TypeError, which is what preview-mode callers receive as the rejection.
function internals(): ShellHost {
  return host as ShellHost;
}

/** Resolves with the host's JSON answer or rejects with its failure text. */
export async function invoke<T = unknown>(
  command: string,
  args: object = {},
): Promise<T> {
  return (await internals().invoke(command, args)) as T;
}

function subscribe<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
  accepts: (target: string | null) => boolean,
): Unlisten {
  const shell = internals();
  const id = shell.listen(event, (received) => {
    if (accepts(received.target)) handler(received as HostEvent<T>);
  });
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    shell.unlisten(id);
  };
}

/** Events sent to this window or to every window. */
export async function listen<T = unknown>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<Unlisten> {
  const label = windowLabel();
  return subscribe(
    event,
    handler,
    (target) => target === null || target === label,
  );
}

/** Every event of that name that reaches this page, whatever its target. */
export async function listenAny<T = unknown>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<Unlisten> {
  return subscribe(event, handler, () => true);
}

/** The shell's close request of a window (its close button, the window manager, Alt+F4). */
export const CLOSE_REQUESTED_EVENT = "kesti://close-requested";

/**
 * Listens for this window's close request and holds it back: while a listener is
 * registered the shell leaves the window open and only tells the page.
 */
export async function listenCloseRequested(handler: () => void): Promise<Unlisten> {
  const local = await listen(CLOSE_REQUESTED_EVENT, () => handler());
  try {
    await invoke("plugin:event|listen", { event: CLOSE_REQUESTED_EVENT, target: windowLabel() });
  } catch (failure) {
    local();
    throw failure;
  }
  return () => {
    local();
    void invoke("plugin:event|unlisten", { event: CLOSE_REQUESTED_EVENT, target: windowLabel() }).catch(
      () => undefined,
    );
  };
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke("plugin:event|emit", { event, payload });
}

export function emitTo(
  target: string,
  event: string,
  payload?: unknown,
): Promise<void> {
  return invoke("plugin:event|emit_to", { target, event, payload });
}

/** This window's label; "preview" in a plain browser. */
export function windowLabel(): string {
  return host?.metadata.currentWindow.label ?? "preview";
}

export interface CurrentWindow {
  label: string;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  destroy(): Promise<void>;
  setTitle(value: string): Promise<void>;
  /** null follows the system's theme. */
  setTheme(value: WindowTheme): Promise<void>;
  startDragging(): Promise<void>;
  isMaximized(): Promise<boolean>;
  /** The window system's notices that this window changed size. */
  onResized(handler: () => void): Promise<Unlisten>;
  /** Events sent to this window (or to every window). */
  listen<T = unknown>(
    event: string,
    handler: (event: HostEvent<T>) => void,
  ): Promise<Unlisten>;
}

const WINDOW_RESIZED = "kesti://resize";

export function currentWindow(): CurrentWindow {
  const label = windowLabel();
  return {
    label,
    minimize: () => invoke("plugin:window|minimize", { label }),
    toggleMaximize: () => invoke("plugin:window|toggle_maximize", { label }),
    close: () => invoke("plugin:window|close", { label }),
    destroy: () => invoke("plugin:window|destroy", { label }),
    setTitle: (value) => invoke("plugin:window|set_title", { label, value }),
    setTheme: (value) => invoke("plugin:window|set_theme", { label, value }),
    startDragging: () => invoke("plugin:window|start_dragging", { label }),
    isMaximized: () => invoke<boolean>("plugin:window|is_maximized", { label }),
    onResized: (handler) => listen(WINDOW_RESIZED, () => handler()),
    listen: (event, handler) => listen(event, handler),
  };
}

/** Shows a native menu at (x, y) in this window; resolves with the chosen id, or null. */
export function popupMenu(
  items: PopupMenuItem[],
  x: number,
  y: number,
): Promise<string | null> {
  return invoke("plugin:menu|popup", { label: windowLabel(), items, x, y });
}

/** A shell image from RGBA pixels (4 bytes a pixel, row by row); answers its handle. */
export function newImage(rgba: Uint8ClampedArray, width: number, height: number): Promise<number> {
  return invoke("plugin:image|new", { rgba: Array.from(rgba), width, height });
}

/** A native menu kept by the shell until it is released; answers its handle. */
export function newMenu(items: PopupMenuItem[]): Promise<number> {
  return invoke("plugin:menu|new", { items });
}

/** Shows a menu made with `newMenu` at (x, y) in this window; resolves with the chosen id, or null. */
export function popupMenuResource(rid: number, x: number, y: number): Promise<string | null> {
  return invoke("plugin:menu|popup", { label: windowLabel(), rid, x, y });
}

/** Releases an image or menu the shell keeps for this page. */
export function closeResource(rid: number): Promise<void> {
  return invoke("plugin:resources|close", { rid });
}

export function openUrl(url: string): Promise<void> {
  return invoke("plugin:opener|open_url", { url });
}

export function appVersion(): Promise<string> {
  return invoke("plugin:app|version", {});
}
