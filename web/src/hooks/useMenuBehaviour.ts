import { useEffect } from "react";
import { installMenuBehaviour, type ShowNativeMenu } from "../menus/menuBehaviour";

/** The page-wide behaviour of disclosure menus; the workspace shell installs it once. */
export function useMenuBehaviour(showNative?: ShowNativeMenu): void {
  useEffect(() => installMenuBehaviour(window, showNative), [showNative]);
}
