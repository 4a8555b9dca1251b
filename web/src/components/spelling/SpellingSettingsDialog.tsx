import { useEffect, useRef, useState, type FormEvent } from "react";
import type { Appearance } from "../../appearance/normalizeAppearance";
import type { Correction } from "../../appearance/normalizeSpellingSettings";
import { nativeBridge } from "../../host/bridge";
import type { SpellingLanguages } from "../../host/types";
import { useModalDialog } from "../../hooks/useModalDialog";
import { DICTIONARY_LIMIT, WORD_LIMIT } from "../../hooks/useSpelling";

export const LANGUAGE_LIMIT = 8;
export const DICTIONARY_INVALID =
  "Use at most 2,048 words, each no longer than 128 characters.";

export type SpellingPatch = Pick<
  Appearance,
  "spellcheck" | "autocorrect" | "spellLanguages" | "dictionary" | "corrections"
>;

export interface SpellingSettingsDialogProps {
  appearance: Appearance;
  change: (patch: SpellingPatch) => void;
  close: () => void;
}

/** The dictionary text's words: one a line, trimmed, blank lines and repeats left out. */
export function dictionaryWords(text: string): string[] {
  const words: string[] = [];
  const seen = new Set<string>();
  for (const line of text.split(/\r?\n/u)) {
    const word = line.trim();
    if (word === "" || seen.has(word)) continue;
    seen.add(word);
    words.push(word);
  }
  return words;
}

export function validDictionary(words: readonly string[]): boolean {
  return (
    words.length <= DICTIONARY_LIMIT &&
    words.every((word) => word.length <= WORD_LIMIT && !word.includes("\0"))
  );
}

/** The browser's name for a language tag, or the tag itself. */
export function languageName(tag: string): string {
  try {
    return new Intl.DisplayNames(undefined, { type: "language" }).of(tag) ?? tag;
  } catch {
    return tag;
  }
}

export function SpellingSettingsDialog({
  appearance,
  change,
  close,
}: SpellingSettingsDialogProps) {
  const dialog = useRef<HTMLDialogElement>(null);
  const [spellcheck, setSpellcheck] = useState(appearance.spellcheck);
  const [autocorrect, setAutocorrect] = useState(appearance.autocorrect);
  const [languages, setLanguages] = useState<string[]>(
    appearance.spellLanguages,
  );
  const [dictionaryText, setDictionaryText] = useState(
    appearance.dictionary.join("\n"),
  );
  const [corrections, setCorrections] = useState<Correction[]>(
    appearance.corrections,
  );
  const [installed, setInstalled] = useState<SpellingLanguages | null>(null);
  const [loadError, setLoadError] = useState("");
  useModalDialog(dialog);

  useEffect(() => {
    let open = true;
    nativeBridge.spellingLanguages().then(
      (answer) => {
        if (open) setInstalled(answer);
      },
      (failure: unknown) => {
        if (open) setLoadError(String(failure));
      },
    );
    return () => {
      open = false;
    };
  }, []);

  const words = dictionaryWords(dictionaryText);
  const valid = validDictionary(words);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!valid) return;
    change({
      spellcheck,
      autocorrect,
      spellLanguages: languages,
      dictionary: words,
      corrections,
    });
    close();
  };

  const automatic = languages.length === 0;
  const toggleAutomatic = () => {
    if (!automatic) setLanguages([]);
    else if (installed !== null) setLanguages([installed.default]);
  };
  const toggleLanguage = (tag: string) =>
    setLanguages((list) =>
      list.includes(tag) ? list.filter((kept) => kept !== tag) : [...list, tag],
    );

  return (
    <dialog
      ref={dialog}
      className="quorvane-dialog spelling-settings"
      aria-labelledby="spelling-title"
      onCancel={(event) => {
        event.preventDefault();
        close();
      }}
    >
      <form onSubmit={submit}>
        <h2 id="spelling-title">Spelling</h2>
        <label className="check-option">
          <input
            type="checkbox"
            checked={spellcheck}
            onChange={() => setSpellcheck(!spellcheck)}
          />{" "}
          Check spelling
        </label>
        <label className="check-option">
          <input
            type="checkbox"
            checked={autocorrect}
            onChange={() => setAutocorrect(!autocorrect)}
          />{" "}
          Autocorrect while typing
        </label>
        <p className="settings-hint">
          Autocorrect uses your saved replacements and replacements supplied by
          Windows. You can undo a correction.
        </p>
        <fieldset>
          <legend>Languages</legend>
          <label className="check-option">
            <input
              type="checkbox"
              checked={automatic}
              onChange={toggleAutomatic}
            />{" "}
            {installed === null
              ? "Automatic"
              : `Automatic (${languageName(installed.default)})`}
          </label>
          {loadError !== "" && (
            <p role="status" className="dialog-error">
              {loadError}
            </p>
          )}
          <ul className="spelling-languages">
            {(installed?.supported ?? []).map((tag) => {
              const chosen = languages.includes(tag);
              return (
                <li key={tag}>
                  <label className="check-option">
                    <input
                      type="checkbox"
                      checked={chosen}
                      disabled={!chosen && languages.length >= LANGUAGE_LIMIT}
                      onChange={() => toggleLanguage(tag)}
                    />{" "}
                    {languageName(tag)} <small>{tag}</small>
                  </label>
                </li>
              );
            })}
          </ul>
          <p className="settings-hint">
            Choose up to eight installed languages. A word accepted by any
            selected language is left unmarked.
          </p>
        </fieldset>
        <label>
          Personal dictionary
          <textarea
            rows={4}
            placeholder="One word per line"
            spellCheck={false}
            value={dictionaryText}
            onChange={(event) => setDictionaryText(event.target.value)}
          />
        </label>
        <p className="settings-hint">
          {words.length} / 2,048 words. Saved only in Quorvane. Remove a word
          here to check it again.
        </p>
        {!valid && <p role="alert">{DICTIONARY_INVALID}</p>}
        <fieldset>
          <legend>Autocorrect replacements</legend>
          {corrections.length === 0 ? (
            <p className="settings-hint">
              Right-click a marked word and choose “Always correct to” to add a
              replacement.
            </p>
          ) : (
            <ul className="spelling-rules">
              {corrections.map((correction, index) => (
                <li key={`${index}:${correction.from}`}>
                  <span>
                    {correction.from} → {correction.to}
                  </span>
                  <button
                    type="button"
                    aria-label={`Remove replacement ${correction.from}`}
                    onClick={() =>
                      setCorrections((list) =>
                        list.filter((_, kept) => kept !== index),
                      )
                    }
                  >
                    Remove
                  </button>
                </li>
              ))}
            </ul>
          )}
        </fieldset>
        <div className="dialog-actions">
          <button type="button" onClick={close}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={!valid}>
            Apply
          </button>
        </div>
      </form>
    </dialog>
  );
}
