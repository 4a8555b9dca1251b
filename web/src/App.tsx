import { useEffect, useState } from "react";
import { appVersion, inHost, invoke } from "./host/shell";
import { BUILT_IN_VERSION } from "./version";

function answerText(answer: unknown): string {
  return typeof answer === "string" ? answer : JSON.stringify(answer);
}

/** Stands in for the workspace: shows the host's version and lets the user ping the host. */
export function App() {
  const [version, setVersion] = useState(inHost() ? "" : BUILT_IN_VERSION);
  const [answer, setAnswer] = useState("");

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
      <h1>Quorvane</h1>
      <p>
        Version <span id="app-version">{version}</span>
        {inHost() ? "" : " (preview)"}
      </p>
      <button type="button" onClick={ping}>
        Ping host
      </button>
      <output id="bridge-answer">{answer}</output>
    </main>
  );
}
