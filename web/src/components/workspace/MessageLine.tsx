export interface MessageLineProps {
  message: string;
  dismiss: () => void;
}

/** The window's one alert line; an empty message hides it. */
export function MessageLine({ message, dismiss }: MessageLineProps) {
  if (message === "") return null;
  return (
    <div className="document-message" role="alert">
      {/* Several launch failures arrive as one text, one per line. */}
      <span style={{ whiteSpace: "pre-line" }}>{message}</span>
      <button type="button" aria-label="Dismiss message" onClick={dismiss}>
        ×
      </button>
    </div>
  );
}
