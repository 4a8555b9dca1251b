/// <reference types="vite/client" />

declare const __QUORVANE_VERSION__: string;
