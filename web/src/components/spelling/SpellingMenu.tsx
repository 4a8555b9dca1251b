import type { SpellingMenuProps } from "../../editor/spelling/spellingMenu";

/** The right-click menu of a marked word. */
export function SpellingMenu({
  state,
  cannotAdd,
  checked,
  hasOverride,
  choose,
  ignore,
  addToDictionary,
  toggleDocument,
  useGlobal,
}: SpellingMenuProps) {
  const { suggestions } = state;
  return (
    <div
      className="spelling-context-menu"
      role="menu"
      aria-label="Spelling corrections"
      style={{
        left: state.x,
        top: state.y,
        maxHeight: "calc(100vh - 12px)",
        overflowY: "auto",
      }}
    >
      <span className="menu-label">{state.issue.word}</span>
      {state.loading ? (
        <span className="menu-label">Checking suggestions…</span>
      ) : suggestions.length === 0 ? (
        <span className="menu-label">No suggestions available</span>
      ) : (
        suggestions.map((suggestion) => (
          <button
            key={suggestion}
            type="button"
            role="menuitem"
            onClick={() => choose(suggestion, false)}
          >
            {suggestion}
          </button>
        ))
      )}
      {state.error !== "" && (
        <p className="spelling-menu-error" role="status">
          {state.error}
        </p>
      )}
      <hr />
      <button type="button" role="menuitem" onClick={ignore}>
        Ignore in this document
      </button>
      <button
        type="button"
        role="menuitem"
        disabled={cannotAdd}
        onClick={addToDictionary}
      >
        Add to personal dictionary
      </button>
      {!state.loading && suggestions.length > 0 && (
        <details>
          <summary>Always correct to</summary>
          <div role="menu">
            {suggestions.map((suggestion) => (
              <button
                key={suggestion}
                type="button"
                role="menuitem"
                onClick={() => choose(suggestion, true)}
              >
                {suggestion}
              </button>
            ))}
          </div>
        </details>
      )}
      <hr />
      <button
        type="button"
        role="menuitemcheckbox"
        aria-checked={checked}
        onClick={toggleDocument}
      >
        Spellcheck this document
      </button>
      {hasOverride && (
        <button type="button" role="menuitem" onClick={useGlobal}>
          Use global spelling setting
        </button>
      )}
    </div>
  );
}
