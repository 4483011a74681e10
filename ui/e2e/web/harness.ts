// Debian's Chromium driven by Playwright over the interface served by Vite on
// 127.0.0.1: for what needs a real engine (canvas, workers, pdf.js, views). Outside the
// program the interface runs on its web fallback platform.
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { createServer, type ViteDevServer } from "vite";

const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

// Flags for a closed network and a root user: no background traffic, no sandbox.
const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--disable-dev-shm-usage",
];

export interface WebHarness {
  /** Base address of the interface, e.g. http://127.0.0.1:40123 */
  url: string;
  browser: Browser;
  /** A fresh page in a fresh context (empty storage), on a blank page of the server. */
  newPage(): Promise<Page>;
  close(): Promise<void>;
}

/**
 * Imports an interface module into the page and runs `fn(module, arg)` there.
 * `fn` travels as source text: it may use only its parameters and browser globals.
 * (A dynamic import written inside a test's own function would be rewritten for Node.)
 */
export async function withModule<T, A = undefined>(
  page: Page,
  modulePath: string,
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  fn: (module: any, arg: A) => T | Promise<T>,
  arg?: A,
): Promise<T> {
  const source = `(async () => {
    const module = await import(${JSON.stringify(modulePath)});
    return await (${fn.toString()})(module, ${JSON.stringify(arg ?? null)});
  })()`;
  return page.evaluate(source) as Promise<T>;
}

export async function startWebHarness(): Promise<WebHarness> {
  const server: ViteDevServer = await createServer({
    root: new URL("../..", import.meta.url).pathname,
    configFile: new URL("../../vite.config.ts", import.meta.url).pathname,
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false },
    // Test files run side by side, each with its own server. A shared dependency cache, or a
    // dependency found halfway through a run, makes Vite re-optimise and reload, and a module
    // import in flight then fails. So each server has its own cache, fixed before the first page.
    cacheDir: mkdtempSync(path.join(os.tmpdir(), "varnel-vite-")),
    optimizeDeps: {
      noDiscovery: true,
      include: ["react", "react/jsx-dev-runtime", "react-dom", "react-dom/client", "zustand", "immer", "fflate", "pdf-lib"],
    },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("the interface server has no port");
  const url = `http://127.0.0.1:${address.port}`;
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS, headless: true });
  const contexts: BrowserContext[] = [];
  return {
    url,
    browser,
    async newPage() {
      const context = await browser.newContext();
      contexts.push(context);
      const page = await context.newPage();
      page.on("pageerror", (error) => console.error("page error:", error.message));
      await page.goto(`${url}/e2e/web/blank.html`);
      return page;
    },
    async close() {
      for (const context of contexts) await context.close().catch(() => {});
      await browser.close();
      await server.close();
      rmSync(server.config.cacheDir, { recursive: true, force: true });
    },
  };
}
