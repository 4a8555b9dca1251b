/** The program's version, taken from package.json when the page is built. */
export const BUILT_IN_VERSION: string = __QUORVANE_VERSION__;
