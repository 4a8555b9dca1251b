export interface StatusBarProps {
  line: number;
  column: number;
  characters: number;
  selectedCharacters: number;
  words: number;
  zoom: number;
  encoding: string;
  lineEnding: string;
  resetZoom: () => void;
}

const grouped = new Intl.NumberFormat("en-US");

const LINE_ENDINGS: Record<string, { text: string; title: string }> = {
  CRLF: { text: "Windows (CRLF)", title: "Windows line endings" },
  LF: { text: "Unix (LF)", title: "Unix line endings" },
  CR: { text: "CR", title: "Classic Mac line endings" },
};

export function lineEndingLabel(lineEnding: string): { text: string; title?: string } {
  return LINE_ENDINGS[lineEnding] ?? { text: lineEnding };
}

export function characterText(characters: number, selected: number): string {
  const total = grouped.format(characters);
  return selected > 0
    ? `${grouped.format(selected)} of ${total} characters`
    : `${total} characters`;
}

export function StatusBar({
  line,
  column,
  characters,
  selectedCharacters,
  words,
  zoom,
  encoding,
  lineEnding,
  resetZoom,
}: StatusBarProps) {
  const ending = lineEndingLabel(lineEnding);
  return (
    <footer className="quorvane-status">
      <div className="status-document">
        <span title="Logical line and column">
          {`Ln ${grouped.format(line)}, Col ${grouped.format(column)}`}
        </span>
        <span>{characterText(characters, selectedCharacters)}</span>
        <span>{`${grouped.format(words)} words`}</span>
      </div>
      <div className="status-meta">
        <button type="button" title="Reset zoom (Ctrl+0)" onClick={resetZoom}>
          {`${zoom}%`}
        </button>
        <span>{encoding}</span>
        <span title={ending.title}>{ending.text}</span>
      </div>
    </footer>
  );
}
