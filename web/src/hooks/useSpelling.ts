import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Plugin } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import type { Appearance } from "../appearance/normalizeAppearance";
import { replaceMarkedWord } from "../editor/spelling/replaceMarkedWord";
import type { SpellingMark } from "../editor/spelling/spellingMarks";
import {
  refreshSpelling,
  spellingPlugin,
  type SpellingOptions,
} from "../editor/spelling/spellingPlugin";
import { spellingWordKey } from "../editor/spelling/spellingWords";
import { nativeBridge } from "../host/bridge";
import { inHost } from "../host/shell";
import type { SpellingMenuProps, SpellingMenuState } from "../editor/spelling/spellingMenu";

export const TEXT_CHANGED_MESSAGE =
  "The text changed. Right-click the word again.";
export const DICTIONARY_LIMIT = 2048;
export const WORD_LIMIT = 128;
export const CORRECTIONS_LIMIT = 256;

export interface SpellingInput {
  view: () => EditorView | null;
  ready: boolean;
  active: boolean;
  appearance: Appearance;
  onAppearanceChange: (patch: Partial<Appearance>) => void;
  spellOverride?: boolean;
  onSpellOverride: (value?: boolean) => void;
  focusEditor: () => void;
}

export interface Spelling {
  /** The plug-in, to be added to the editor once. */
  plugin: () => Plugin;
  /** The "Spellcheck: " line's message; empty when nothing is to be shown. */
  shownMessage: string;
  /** For `SpellingMenu`, while the menu is open. */
  menu: SpellingMenuProps | null;
}

/** Where the menu goes: inside the window, at least 4 px from its top and left. */
export function menuPlace(
  clientX: number,
  clientY: number,
  width: number,
  height: number,
): { x: number; y: number } {
  return {
    x: Math.max(4, Math.min(clientX, width - 300)),
    y: Math.max(4, Math.min(clientY, height - 360)),
  };
}

/** One editor's spelling: the plug-in's options, its message, the menu and the ignore list. */
export function useSpelling(input: SpellingInput): Spelling {
  const { appearance, spellOverride, active, ready } = input;
  const [message, setMessage] = useState("");
  const [menu, setMenuState] = useState<SpellingMenuState | null>(null);
  const [ignored, setIgnored] = useState<readonly string[]>([]);
  const enabled = inHost() && (spellOverride ?? appearance.spellcheck);
  const options = useMemo<SpellingOptions>(
    () => ({ ...appearance, enabled, active, ignored }),
    [appearance, enabled, active, ignored],
  );
  // The plug-in and the suggestion answers read these when they run.
  const latest = useRef({ options, input });
  latest.current = { options, input };
  const shownMenu = useRef<SpellingMenuState | null>(null);
  const setMenu = useCallback((next: SpellingMenuState | null) => {
    shownMenu.current = next;
    setMenuState(next);
  }, []);

  const openMenu = useCallback(
    (mark: SpellingMark, clientX: number, clientY: number) => {
      const place = menuPlace(
        clientX,
        clientY,
        window.innerWidth,
        window.innerHeight,
      );
      const opened: SpellingMenuState = {
        issue: mark,
        ...place,
        suggestions: [],
        loading: true,
        error: "",
      };
      setMenu(opened);
      const stillShown = () => shownMenu.current?.issue === mark;
      nativeBridge
        .spellingSuggest(mark.word, [
          ...latest.current.options.spellLanguages,
        ])
        .then(
          (answer) => {
            // An empty suggestion would delete the word.
            const suggestions = answer.filter((text) => text !== "");
            const { replacement } = mark;
            if (
              typeof replacement === "string" &&
              replacement !== "" &&
              !answer.includes(replacement)
            )
              suggestions.unshift(replacement);
            const current = shownMenu.current;
            if (current !== null && stillShown())
              setMenu({ ...current, suggestions, loading: false });
          },
          (failure: unknown) => {
            const current = shownMenu.current;
            if (current !== null && stillShown())
              setMenu({ ...current, error: String(failure), loading: false });
          },
        );
    },
    [setMenu],
  );

  const plugin = useCallback(
    () =>
      spellingPlugin({
        options: () => latest.current.options,
        check: (texts, languages) =>
          nativeBridge.spellingCheck(texts, languages),
        openMenu,
        setMessage,
      }),
    [openMenu],
  );

  useEffect(() => {
    const view = latest.current.input.view();
    if (view !== null) view.dispatch(refreshSpelling(view.state.tr));
  }, [appearance, spellOverride, active, ignored, ready]);

  useEffect(() => {
    if (menu === null) return;
    const press = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest(".spelling-context-menu") == null) setMenu(null);
    };
    const key = (event: KeyboardEvent) => {
      if (event.key === "Escape") setMenu(null);
    };
    window.addEventListener("mousedown", press, true);
    window.addEventListener("keydown", key, true);
    return () => {
      window.removeEventListener("mousedown", press, true);
      window.removeEventListener("keydown", key, true);
    };
  }, [menu === null, setMenu]);

  const applySuggestion = (
    mark: SpellingMark,
    text: string,
    remember: boolean,
  ) => {
    const { input: current } = latest.current;
    const view = current.view();
    const tr = view === null ? null : replaceMarkedWord(view.state, mark, text);
    if (view !== null && tr !== null) {
      view.dispatch(tr);
      current.focusEditor();
      if (remember) {
        const key = spellingWordKey(mark.word);
        const corrections = [
          ...current.appearance.corrections.filter(
            (correction) => spellingWordKey(correction.from) !== key,
          ),
          { from: mark.word, to: text },
        ].slice(-CORRECTIONS_LIMIT);
        current.onAppearanceChange({ autocorrect: true, corrections });
      }
    } else {
      setMessage(TEXT_CHANGED_MESSAGE);
    }
    setMenu(null);
  };

  // The menu's button held the focus; without it given back, typed text lands wherever
  // the browser left its caret when the marks were redrawn.
  const backToText = () => {
    setMenu(null);
    latest.current.input.focusEditor();
  };

  const checked = spellOverride ?? appearance.spellcheck;
  const menuProps: SpellingMenuProps | null =
    menu === null
      ? null
      : {
          state: menu,
          cannotAdd:
            appearance.dictionary.length >= DICTIONARY_LIMIT ||
            menu.issue.word.length > WORD_LIMIT,
          checked,
          hasOverride: spellOverride !== undefined,
          choose: (text, remember) =>
            applySuggestion(menu.issue, text, remember),
          ignore: () => {
            setIgnored((list) => [...list, menu.issue.word]);
            backToText();
          },
          addToDictionary: () => {
            input.onAppearanceChange({
              dictionary: [...appearance.dictionary, menu.issue.word],
            });
            backToText();
          },
          toggleDocument: () => {
            input.onSpellOverride(!checked);
            backToText();
          },
          useGlobal: () => {
            input.onSpellOverride(undefined);
            backToText();
          },
        };

  return {
    plugin,
    shownMessage: enabled ? message : "",
    menu: menuProps,
  };
}
