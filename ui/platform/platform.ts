// Chooses the Platform once per page: the desktop variant inside the program (its
// command bridge is present), the web variant in an ordinary browser.
import { shellBridge } from "./bridge";
import type { Platform } from "./types";
import { createWebPlatform } from "./web";

export type * from "./types";
export { WebUnavailable, createWebPlatform } from "./web";

let chosen: Promise<Platform> | null = null;
let ready: Platform | null = null;

export function isDesktopShell(): boolean {
  return typeof window !== "undefined" && Object.prototype.hasOwnProperty.call(window, "__VARNEL__") &&
    shellBridge() !== undefined;
}

export function initPlatform(): Promise<Platform> {
  chosen ??= (async () => {
    const platform = isDesktopShell()
      ? await (await import("./desktop")).createDesktopPlatform()
      : createWebPlatform();
    ready = platform;
    return platform;
  })();
  return chosen;
}

export function getPlatform(): Platform {
  if (!ready) throw new Error("Platform not initialised");
  return ready;
}
