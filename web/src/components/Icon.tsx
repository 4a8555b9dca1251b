import type { ReactElement } from "react";
import type { IconName } from "../actions/iconName";

const drawings: Record<IconName, ReactElement> = {
  wrap: <path d="M2 4h14M2 8h11a3 3 0 0 1 0 6H9m2-2-2 2 2 2M2 12h3" />,
  tabs: (
    <>
      <path d="m4 7 5 5 5-5" />
      <path d="M3 3h12" />
    </>
  ),
  spell: <path d="m2 12 4-9 4 9M3 9h6m2 4 2 2 4-5" />,
  print: (
    <>
      <path d="M5 6V2h8v4M5 12H2V6h14v6h-3M5 10h8v6H5z" />
      <circle cx="13" cy="8" r="0.5" />
    </>
  ),
  bold: <path d="M6 3h5a3 3 0 0 1 0 6H6zm0 6h6a3 3 0 0 1 0 6H6z" />,
  italic: <path d="M8 3h6M4 15h6M11 3 7 15" />,
  strike: (
    <path d="M13.5 5C13 2.5 5 2 5 6c0 1.4 1.3 2 4 3m-5 3c.7 4 9 4 9-.5M2 9h14" />
  ),
  list: (
    <>
      <path d="M7 4h9M7 9h9M7 14h9" />
      <circle cx="3" cy="4" r="0.8" />
      <circle cx="3" cy="9" r="0.8" />
      <circle cx="3" cy="14" r="0.8" />
    </>
  ),
  ordered: (
    <path d="M7 4h9M7 9h9M7 14h9M2 2h1v4M2 9c0-2 3-2 3 0 0 1-3 3-3 3h3M2 14h2l-1 1c2 0 2 2-1 2" />
  ),
  clear: <path d="m3 11 6-8 6 5-6 8H6zm0 0 6 5M10 16h6M12 2l4 4" />,
  table: (
    <>
      <rect x="2" y="3" width="14" height="12" rx="1" />
      <path d="M2 7h14M2 11h14M7 3v12M12 3v12" />
    </>
  ),
  undo: <path d="m6 3-4 4 4 4M2 7h8c7 0 7 8 0 8H8" />,
  redo: <path d="m12 3 4 4-4 4m4-4H8c-7 0-7 8 0 8h2" />,
  link: (
    <path d="m7 6 2-2a4 4 0 0 1 6 6l-2 2M11 12l-2 2a4 4 0 0 1-6-6l2-2m1 6 6-6" />
  ),
  find: (
    <>
      <circle cx="7.5" cy="7.5" r="4.5" />
      <path d="m11 11 5 5" />
    </>
  ),
  replace: (
    <>
      <path d="M3 4h9l-2-2m2 2-2 2M15 14H6l2 2m-2-2 2-2" />
      <circle cx="4" cy="12" r="2" />
      <path d="m13 8 3 3m0-3-3 3" />
    </>
  ),
  goto: <path d="M10 3h6M10 8h6M10 13h6M2 8h5L4 5m3 3-3 3" />,
  clock: (
    <>
      <circle cx="9" cy="9" r="7" />
      <path d="M9 5v4l3 2" />
    </>
  ),
  plus: <path d="M9 3v12M3 9h12" />,
  close: <path d="m4 4 10 10M14 4 4 14" />,
  window: (
    <>
      <rect x="2" y="3" width="14" height="12" rx="1" />
      <path d="M2 6h14" />
    </>
  ),
  open: <path d="M2 14V4h5l2 2h7v3M2 15l3-6h12l-3 6z" />,
  save: <path d="M3 2h10l3 3v11H2V2zM5 2v5h7V2M5 16v-6h8v6" />,
  saveAs: <path d="M7 2H2v14h6M5 2v5h3m1 7 5-7 3 2-5 7H9z" />,
  trash: <path d="M3 5h12M6 5V3h6v2M5 5l1 11h6l1-11M8 8v5m2-5v5" />,
};

export const iconNames = Object.keys(drawings) as IconName[];

export interface IconProps {
  name: IconName;
}

export function Icon({ name }: IconProps) {
  return (
    <svg
      className="toolbar-icon"
      viewBox="0 0 18 18"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.45"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {drawings[name]}
    </svg>
  );
}
