import type { FormatAction } from "../../editor/EditorSession";
import type { FormattingState } from "../../editor/formattingState";
import type { IconName } from "../../actions/iconName";
import { Icon } from "../Icon";
import { keepFocus, openOnlyWhen } from "./keepFocus";
import { StyleMenu } from "./StyleMenu";

export interface FormattingToolsProps {
  ready: boolean;
  formatting: FormattingState;
  run: (action: FormatAction) => void;
  setLevel: (level: number) => void;
  openLink: () => void;
}

interface ToolButtonProps {
  icon: IconName;
  title: string;
  pressed?: boolean;
  ready: boolean;
  onClick: () => void;
}

function ToolButton({ icon, title, pressed, ready, onClick }: ToolButtonProps) {
  return (
    <button
      type="button"
      className="icon-button"
      title={title}
      aria-label={title.split(" (")[0]}
      aria-pressed={pressed}
      disabled={!ready}
      onMouseDown={keepFocus}
      onClick={onClick}
    >
      <Icon name={icon} />
    </button>
  );
}

const LIST_OPTIONS: readonly [
  string,
  FormatAction,
  keyof FormattingState | null,
][] = [
  ["Bulleted list", "list", "list"],
  ["Numbered list", "ordered", "ordered"],
  ["Increase indent", "indent", null],
  ["Decrease indent", "outdent", null],
];

export function FormattingTools({
  ready,
  formatting,
  run,
  setLevel,
  openLink,
}: FormattingToolsProps) {
  // Inside a numbered list the list button shows and toggles that kind.
  const listAction = formatting.ordered ? "ordered" : "list";
  return (
    <div className="formatting-tools">
      <StyleMenu
        ready={ready}
        formatting={formatting}
        setLevel={setLevel}
        toggleCodeBlock={() => run("codeBlock")}
      />
      <span className="quorvane-divider" />
      <ToolButton
        icon="bold"
        title="Bold (Ctrl+B)"
        pressed={formatting.bold}
        ready={ready}
        onClick={() => run("bold")}
      />
      <ToolButton
        icon="italic"
        title="Italic (Ctrl+I)"
        pressed={formatting.italic}
        ready={ready}
        onClick={() => run("italic")}
      />
      <ToolButton
        icon="strike"
        title="Strikethrough (Ctrl+Shift+X)"
        pressed={formatting.strike}
        ready={ready}
        onClick={() => run("strike")}
      />
      <ToolButton
        icon={listAction}
        title="Bullet list"
        pressed={formatting.list || formatting.ordered}
        ready={ready}
        onClick={() => run(listAction)}
      />
      <ToolButton
        icon="clear"
        title="Clear formatting"
        ready={ready}
        onClick={() => run("clear")}
      />
      <details className="tool-menu" name="quorvane-menu">
        <summary
          title="List options"
          aria-label="List options"
          onClick={openOnlyWhen(ready)}
        >
          ⌄
        </summary>
        <div className="tool-menu-items">
          {LIST_OPTIONS.map(([text, action, state]) => (
            <button
              key={action}
              type="button"
              aria-pressed={
                state === null ? undefined : formatting[state] === true
              }
              disabled={!ready}
              onMouseDown={keepFocus}
              onClick={() => run(action)}
            >
              {text}
            </button>
          ))}
        </div>
      </details>
      <ToolButton
        icon="link"
        title="Insert or edit link (Ctrl+K)"
        pressed={formatting.link}
        ready={ready}
        onClick={openLink}
      />
    </div>
  );
}
