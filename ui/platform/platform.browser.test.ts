// The web variant in Chromium: the member checks, and the choice of variant.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildPlatformProbe, startCheckServer } from "../e2e/shared/probe.mjs";
import { startWebHarness, withModule, type WebHarness } from "../e2e/web/harness";

let harness: WebHarness;
let probe: string;
let server: Awaited<ReturnType<typeof startCheckServer>>;

beforeAll(async () => {
  [harness, probe, server] = await Promise.all([startWebHarness(), buildPlatformProbe(), startCheckServer()]);
});
afterAll(async () => {
  await harness?.close();
  await server?.close();
});

describe("web platform", () => {
  it("passes the member checks", async () => {
    const page = await harness.newPage();
    await page.addScriptTag({ content: probe });
    const results = await page.evaluate(
      (env) => (window as never as { VarnelProbe: { run: (v: string, e: unknown) => Promise<unknown> } }).VarnelProbe.run("web", env),
      { httpUrl: server.url },
    );
    expect((results as { error: string | null }[]).filter((r) => r.error)).toEqual([]);
    expect((results as unknown[]).length).toBeGreaterThan(8);
  });

  it("is chosen in a plain browser, once, and getPlatform throws before it is", async () => {
    const page = await harness.newPage();
    const result = await withModule(page, "/platform/platform.ts", async (m) => {
      let before = "";
      try {
        m.getPlatform();
      } catch (error) {
        before = (error as Error).message;
      }
      const first = await m.initPlatform();
      const second = await m.initPlatform();
      return { before, kind: first.kind, same: first === second && m.getPlatform() === first, desktop: m.isDesktopShell() };
    });
    expect(result).toEqual({ before: "Platform not initialised", kind: "web", same: true, desktop: false });
  });

  it("reads unreadable stored text as null", async () => {
    const page = await harness.newPage();
    const value = await withModule(page, "/platform/web.ts", async (m) => {
      const platform = m.createWebPlatform();
      await platform.writeJson("probe", 1); // creates the database
      await new Promise<void>((resolve, reject) => {
        const open = indexedDB.open("varnel", 1);
        open.onsuccess = () => {
          const tx = open.result.transaction("json", "readwrite");
          tx.objectStore("json").put("{broken", "probe");
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
        };
      });
      return platform.readJson("probe");
    });
    expect(value).toBeNull();
  });
});
