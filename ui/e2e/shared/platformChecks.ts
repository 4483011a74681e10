// Member-level checks of the Platform, run inside a real page against the web
// variant (Chromium) and the desktop variant (the real program).
import type { Platform } from "../../platform/types";

export interface CheckEnv {
  /** Base address of a loopback HTTP server that answers with CORS headers. */
  httpUrl: string;
}

type Check = (platform: Platform, env: CheckEnv) => Promise<void>;

function expectEqual(actual: unknown, expected: unknown, what: string) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: expected ${e}, got ${a}`);
}

async function expectRejects(promise: Promise<unknown>, what: string): Promise<string> {
  try {
    await promise;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
  throw new Error(`${what}: expected a rejection`);
}

/** Checks whose outcome is the same in both variants. */
export const sharedChecks: Record<string, Check> = {
  async "stores and reads JSON records"(platform) {
    expectEqual(await platform.readJson("check-missing"), null, "missing key");
    const value = { name: "Zoë", list: [1, 2.5, null], nested: { ok: true } };
    await platform.writeJson("check-record", value);
    expectEqual(await platform.readJson("check-record"), value, "read back");
    await platform.deleteJson("check-record");
    expectEqual(await platform.readJson("check-record"), null, "after delete");
  },

  async "lists keys by prefix, sorted"(platform) {
    for (const key of ["project-b", "products", "project-a", "projects-index"]) await platform.writeJson(key, 1);
    expectEqual(await platform.listJson("project-"), ["project-a", "project-b"], "project- keys");
    for (const key of ["project-b", "products", "project-a", "projects-index"]) await platform.deleteJson(key);
  },

  async "keeps assets as bytes"(platform) {
    const bytes = new Uint8Array(3000).map((_, i) => (i * 31) & 0xff);
    await platform.putAsset("img_check", new Blob([bytes]));
    const blob = await platform.getAsset("img_check");
    if (!blob) throw new Error("asset missing after put");
    expectEqual(Array.from(new Uint8Array(await blob.arrayBuffer())), Array.from(bytes), "asset bytes");
    if (!(await platform.listAssets()).includes("img_check")) throw new Error("asset not listed");
    await platform.deleteAsset("img_check");
    expectEqual(await platform.getAsset("img_check"), null, "after delete");
  },

  async "answers its folders"(platform) {
    const paths = await platform.paths();
    if (typeof paths.data !== "string" || typeof paths.temp !== "string") throw new Error("data and temp are texts");
  },

  async "refuses links other than http, https, mailto and tel"(platform) {
    for (const url of ["javascript:alert(1)", "file:///etc/passwd"]) {
      await expectRejects(platform.openUrl(url), url);
    }
  },

  async "starts with no launch files and a missing path does not exist"(platform) {
    expectEqual(await platform.takeLaunchFiles(), [], "launch files");
    expectEqual(await platform.exists("/no/such/varnel/file"), false, "exists");
  },

  async "ticks once a second"(platform) {
    const seen: number[] = [];
    const stop = await platform.onTick((n) => seen.push(n));
    await new Promise((r) => setTimeout(r, 2300));
    stop();
    if (seen.length < 2) throw new Error(`ticks: ${JSON.stringify(seen)}`);
    for (let i = 1; i < seen.length; i++) expectEqual(seen[i], seen[i - 1] + 1, "consecutive ticks");
  },

  async "calls HTTP servers"(platform, env) {
    const result = await platform.http({ method: "POST", url: `${env.httpUrl}/echo`, body: "ping" });
    expectEqual(result.status, 200, "status");
    expectEqual(new TextDecoder().decode(result.body), "POST ping", "body");
    const missing = await platform.http({ method: "GET", url: `${env.httpUrl}/missing` });
    expectEqual(missing.status, 404, "404 is an answer");
  },
};

/** Checks of what only the web variant does. */
export const webChecks: Record<string, Check> = {
  async "keeps the second asset put under one id"(platform) {
    await platform.putAsset("img_twice", new Uint8Array([1]));
    await platform.putAsset("img_twice", new Uint8Array([2]));
    const blob = await platform.getAsset("img_twice");
    expectEqual(Array.from(new Uint8Array(await blob!.arrayBuffer())), [2], "second value");
  },

  async "names desktop-only features in its refusals"(platform) {
    const options = { printer: null, copies: 1, jobName: "j", paperWMm: 210, paperHMm: 297 };
    expectEqual(
      await expectRejects(platform.printRaster([], 300, options), "printRaster"),
      "Raster printing is available in the Varnel desktop app.",
      "printRaster",
    );
    expectEqual(
      await expectRejects(platform.watchStart("w", "/x", { recursive: false, poll: false }), "watchStart"),
      "Hot folders is available in the Varnel desktop app.",
      "watchStart",
    );
    expectEqual(await platform.apiStatus(), { running: false, port: null, bindLan: false }, "apiStatus");
    expectEqual((await platform.listPrinters())[0].name, "browser", "printer");
  },
};

/** Checks of what only the desktop variant does. */
export const desktopChecks: Record<string, Check> = {
  async "writes, reads and removes its own temporary files"(platform) {
    const paths = await platform.paths();
    const path = `${paths.temp}/check-${Date.now()}.bin`;
    await platform.writeFile(path, new Uint8Array([0, 1, 254, 255]));
    expectEqual(Array.from(await platform.readFile(path)), [0, 1, 254, 255], "read back");
    await platform.removeOwnFile(path);
    expectEqual(await platform.exists(path), false, "removed");
  },
};
