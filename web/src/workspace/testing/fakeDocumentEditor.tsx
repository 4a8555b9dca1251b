// Stands in for the editor in workspace tests: registers a handle whose text the test
// sets through `typedText`, and shows the File menu it is given.
import { useEffect, useRef } from "react";
import type { DocumentEditorProps } from "../../components/document/DocumentEditor";

export const typedText = new Map<string, string>();
export const printed: { title: string; options: unknown }[] = [];

export function DocumentEditor(props: DocumentEditorProps) {
  const latest = useRef(props);
  latest.current = props;
  useEffect(() => {
    const { file } = latest.current;
    return latest.current.onReady(
      file.id,
      {
        getMarkdown: () => typedText.get(file.id) ?? latest.current.file.markdown,
        prepareSave: async () => undefined,
        focus: () => undefined,
        print: async (options, title) => {
          printed.push({ title, options });
        },
      },
      file.markdown,
      file.savedMarkdown,
    );
  }, []);
  return (
    <div className="fake-editor" data-active={props.active}>
      {props.fileMenu}
    </div>
  );
}
