import iconUrl from "../../assets/32x32.png";
import { nativeBridge } from "../../host/bridge";
import { inHost } from "../../host/shell";

export interface TitlebarIconProps {
  report: (failure: unknown) => void;
}

/** The application icon at the start of the tab strip: it opens the window's menu. */
export function TitlebarIcon({ report }: TitlebarIconProps) {
  const open = () => {
    if (!inHost()) return;
    nativeBridge.systemMenu().catch(report);
  };
  return (
    <button type="button" className="titlebar-icon" aria-label="Window menu" title="Window menu" onClick={open}>
      <img src={iconUrl} alt="Quorvane" draggable={false} />
    </button>
  );
}
