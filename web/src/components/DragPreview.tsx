import { useLayoutEffect } from "react";
import iconUrl from "../assets/32x32.png";

export interface DragPreviewProps {
  title: string;
  dark: boolean;
}

/** The floating tab-preview window's whole page: one row with the icon and the title. */
export function DragPreview({ title, dark }: DragPreviewProps) {
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.classList.add("drag-preview-root");
    root.dataset.theme = dark ? "dark" : "light";
  }, [dark]);
  return (
    <div className="native-tab-preview">
      <img src={iconUrl} alt="" width={20} height={20} />
      <span>{title}</span>
    </div>
  );
}
