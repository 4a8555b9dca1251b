import { TextSelection } from "@milkdown/kit/prose/state";
import "./domShims";
import {
  createEditorSession,
  type EditorSessionOptions,
} from "../createEditorSession";
import type { EditorSession } from "../EditorSession";

export interface Fixture {
  session: EditorSession;
  alerts: string[];
  edits: () => number;
  settled: boolean[];
  opened: string[];
  root: HTMLElement;
}

// Selection markers inside fixture Markdown: ⟦ ⟧ around a range, ‸ for a cursor.
const MARKERS = /[⟦⟧‸]/gu;

/** Builds an editor for `markdown`; markers in it become the selection. */
export async function openFixture(
  markdown: string,
  savedMarkdown = markdown.replace(MARKERS, ""),
  options: Partial<EditorSessionOptions> = {},
): Promise<Fixture> {
  const root = document.createElement("div");
  document.body.append(root);
  const alerts: string[] = [];
  const settled: boolean[] = [];
  const opened: string[] = [];
  let edits = 0;
  const session = await createEditorSession({
    root,
    markdown,
    savedMarkdown,
    onEdit: () => edits++,
    onSettled: (changed) => settled.push(changed),
    openAddress: async (address) => {
      opened.push(address);
    },
    alert: (message) => alerts.push(message),
    printDocument: async () => {},
    abandoned: () => false,
    ...options,
  });
  if (session === null) throw new Error("the fixture editor was abandoned");
  placeMarkers(session);
  edits = 0;
  return { session, alerts, edits: () => edits, settled, opened, root };
}

function placeMarkers(session: EditorSession): void {
  const { view } = session;
  const found: { pos: number; marker: string }[] = [];
  view.state.doc.descendants((node, pos) => {
    if (!node.isText) return;
    for (const match of (node.text ?? "").matchAll(MARKERS))
      found.push({ pos: pos + (match.index ?? 0), marker: match[0] });
  });
  if (found.length === 0) return;
  const tr = view.state.tr;
  for (const { pos } of [...found].reverse()) tr.delete(pos, pos + 1);
  const mapped = found.map(({ pos, marker }) => ({
    pos: tr.mapping.map(pos),
    marker,
  }));
  const start = mapped.find((m) => m.marker !== "⟧")?.pos ?? 0;
  const end = mapped.find((m) => m.marker === "⟧")?.pos ?? start;
  tr.setSelection(TextSelection.create(tr.doc, start, end));
  view.dispatch(tr.setMeta("addToHistory", false));
}

export async function closeFixture(
  fixture: Fixture | undefined,
): Promise<void> {
  if (fixture === undefined) return;
  await fixture.session.destroy();
  fixture.root.remove();
}
