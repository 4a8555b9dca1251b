import type { FormattingState } from "../../editor/formattingState";
import { keepFocus, openOnlyWhen } from "./keepFocus";

export interface StyleMenuProps {
  ready: boolean;
  formatting: FormattingState;
  setLevel: (level: number) => void;
  toggleCodeBlock: () => void;
}

const LEVELS = [
  "Body",
  "Title",
  "Subtitle",
  "Heading",
  "Subheading",
  "Section",
  "Subsection",
];

export function styleLabel(formatting: FormattingState): string {
  if (formatting.code) return "Code";
  return formatting.heading > 0 ? `H${formatting.heading}` : "Style";
}

export function StyleMenu({
  ready,
  formatting,
  setLevel,
  toggleCodeBlock,
}: StyleMenuProps) {
  return (
    <details className="style-menu" name="quorvane-menu">
      <summary
        title="Paragraph style"
        aria-label="Heading level"
        onClick={openOnlyWhen(ready)}
      >
        <span className="style-label">
          <span>{styleLabel(formatting)}</span>
        </span>{" "}
        <span aria-hidden="true">⌄</span>
      </summary>
      <div className="tool-menu-items">
        {LEVELS.map((text, level) => (
          <button
            key={text}
            type="button"
            title={level === 0 ? "Body" : `Heading ${level} (Ctrl+${level})`}
            disabled={!ready}
            onMouseDown={keepFocus}
            onClick={() => setLevel(level)}
          >
            {text}
          </button>
        ))}
        <hr />
        <button
          type="button"
          title="Toggle code block (Ctrl+Shift+C)"
          aria-pressed={formatting.code}
          disabled={!ready}
          onMouseDown={keepFocus}
          onClick={toggleCodeBlock}
        >
          Code block
        </button>
      </div>
    </details>
  );
}
