import { useCallback, useEffect, useState } from "react";
import { FontDialog } from "./components/FontDialog";
import { ViewMenu } from "./components/ViewMenu";
import { appVersion, inHost, invoke } from "./host/shell";
import { useAppearance } from "./hooks/useAppearance";
import { useDialogKeyboard } from "./hooks/useDialogKeyboard";
import { BUILT_IN_VERSION } from "./version";

function answerText(answer: unknown): string {
  return typeof answer === "string" ? answer : JSON.stringify(answer);
}

/**
 * Stands in for the workspace: shows the host's version, lets the user ping the host, and
 * carries the page-wide appearance with its View menu and Font dialog.
 */
export function App() {
  const [version, setVersion] = useState(inHost() ? "" : BUILT_IN_VERSION);
  const [answer, setAnswer] = useState("");
  const [message, setMessage] = useState("");
  const [fontOpen, setFontOpen] = useState(false);
  const report = useCallback(
    (failure: unknown) => setMessage(String(failure)),
    [],
  );
  const { appearance, changeAppearance } = useAppearance(report);
  useDialogKeyboard();

  useEffect(() => {
    if (!inHost()) return;
    let live = true;
    appVersion().then(
      (value) => live && setVersion(value),
      (error: unknown) => live && setVersion(String(error)),
    );
    return () => {
      live = false;
    };
  }, []);

  const ping = () => {
    invoke("plugin:app|version", {}).then(
      (value) => setAnswer(answerText(value)),
      (error: unknown) => setAnswer(String(error)),
    );
  };

  return (
    <main className="quorvane-app">
      {message !== "" && (
        <div className="document-message" role="alert">
          <span>{message}</span>
          <button
            type="button"
            aria-label="Dismiss message"
            onClick={() => setMessage("")}
          >
            ×
          </button>
        </div>
      )}
      <div
        className="quorvane-toolbar"
        role="toolbar"
        aria-label="Text formatting"
      >
        <div className="quorvane-menus">
          <ViewMenu
            value={appearance}
            change={changeAppearance}
            openFont={() => setFontOpen(true)}
          />
        </div>
      </div>
      <h1>Quorvane</h1>
      <p>
        Version <span id="app-version">{version}</span>
        {inHost() ? "" : " (preview)"}
      </p>
      <button type="button" onClick={ping}>
        Ping host
      </button>
      <output id="bridge-answer">{answer}</output>
      {fontOpen && (
        <FontDialog
          value={appearance}
          apply={(patch) => {
            changeAppearance(patch);
            setFontOpen(false);
          }}
          close={() => setFontOpen(false)}
        />
      )}
    </main>
  );
}
