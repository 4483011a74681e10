// The desktop variant's encodings, against a fake command bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ShellBridge } from "./bridge";
import { createDesktopPlatform, tempFilePathIn } from "./desktop";

interface Call {
  command: string;
  args: unknown;
  headers?: Record<string, string>;
}

function fakeBridge(answer: (call: Call) => unknown) {
  const calls: Call[] = [];
  const callbacks = new Map<number, (data: unknown) => void>();
  let next = 1;
  const bridge: ShellBridge & { calls: Call[]; fire(id: number, payload: unknown): void } = {
    calls,
    async invoke(command, args, options) {
      const call = { command, args, headers: options?.headers };
      calls.push(call);
      return answer(call);
    },
    transformCallback(callback) {
      callbacks.set(next, callback);
      return next++;
    },
    unregisterCallback: (id) => void callbacks.delete(id),
    unregisterListener: vi.fn(),
    fire: (id, payload) => callbacks.get(id)?.({ event: "e", id: 1, payload }),
  };
  return bridge;
}

const INFO = { os: "linux", arch: "x86_64", version: "1.1.3", printBackend: "cups", machineName: "" };
const PATHS = { data: "/d", temp: "/run/user/1/Varnel", documents: null, downloads: null, pictures: null, home: null };

function hostAnswers(overrides: Record<string, (call: Call) => unknown> = {}) {
  return (call: Call) => {
    if (overrides[call.command]) return overrides[call.command](call);
    if (call.command === "app_info") return INFO;
    if (call.command === "app_paths") return PATHS;
    return null;
  };
}

async function platformWith(bridge: ReturnType<typeof fakeBridge>) {
  vi.stubGlobal("window", { __VARNEL__: bridge });
  return createDesktopPlatform();
}

beforeEach(() => vi.useRealTimers());
afterEach(() => vi.unstubAllGlobals());

describe("desktop platform", () => {
  it("takes its fields from app_info, once", async () => {
    const bridge = fakeBridge(hostAnswers());
    const platform = await platformWith(bridge);
    expect(platform).toMatchObject({ kind: "desktop", os: "linux", printBackend: "cups", supportsAutomation: true });
    expect(bridge.calls.map((c) => c.command)).toEqual(["app_info"]);
  });

  it("rejects when app_info fails", async () => {
    const bridge = fakeBridge(() => Promise.reject("bridge down"));
    await expect(platformWith(bridge)).rejects.toBe("bridge down");
  });

  it("reads JSON records, giving null for missing and unreadable text", async () => {
    const stored: Record<string, string | null> = { good: '{"a":[1]}', bad: "{not json", none: null };
    const bridge = fakeBridge(hostAnswers({ store_read: (c) => stored[(c.args as { key: string }).key] }));
    const platform = await platformWith(bridge);
    expect(await platform.readJson("good")).toEqual({ a: [1] });
    expect(await platform.readJson("bad")).toBeNull();
    expect(await platform.readJson("none")).toBeNull();
    await platform.writeJson("k", { b: 2 });
    expect(bridge.calls.at(-1)).toMatchObject({ command: "store_write", args: { key: "k", value: '{"b":2}' } });
  });

  it("sends assets as raw bytes with a percent-encoded id, and maps not-found to null", async () => {
    const bridge = fakeBridge(
      hostAnswers({
        asset_get: (c) => {
          const id = (c.args as { id: string }).id;
          if (id === "gone") return Promise.reject("not-found");
          if (id === "locked") return Promise.reject("Permission denied (os error 13)");
          return new Uint8Array([9, 8]).buffer;
        },
      }),
    );
    const platform = await platformWith(bridge);
    await platform.putAsset("img ü/1", new Blob([new Uint8Array([1, 2])]));
    const put = bridge.calls.at(-1)!;
    expect(put.headers).toEqual({ "x-id": "img%20%C3%BC%2F1" });
    expect(Array.from(put.args as Uint8Array)).toEqual([1, 2]);
    expect(await platform.getAsset("gone")).toBeNull();
    await expect(platform.getAsset("locked")).rejects.toBe("Permission denied (os error 13)");
    const blob = await platform.getAsset("ok");
    expect(Array.from(new Uint8Array(await blob!.arrayBuffer()))).toEqual([9, 8]);
  });

  it("views a PDF through a temporary file named after it", async () => {
    const bridge = fakeBridge(hostAnswers());
    const platform = await platformWith(bridge);
    await platform.viewPdf(new Uint8Array([37]), "Sheet");
    const write = bridge.calls.find((c) => c.command === "fs_write")!;
    const path = decodeURIComponent(write.headers!["x-path"]);
    expect(path.startsWith("/run/user/1/Varnel/")).toBe(true);
    expect(path.endsWith("-Sheet.pdf")).toBe(true);
    expect(bridge.calls.at(-1)).toEqual({ command: "plugin:opener|open_path", args: { path }, headers: undefined });
    await platform.viewPdf(new Uint8Array([37]), "a.pdf");
    expect(decodeURIComponent(bridge.calls.filter((c) => c.command === "fs_write")[1].headers!["x-path"])).toMatch(
      /-a\.pdf$/,
    );
    expect(bridge.calls.filter((c) => c.command === "app_paths")).toHaveLength(1); // cached
  });

  it("prints raster pages as one job and removes every page file, also when printing fails", async () => {
    const bridge = fakeBridge(hostAnswers({ print_images: () => Promise.reject("Printer is offline") }));
    const platform = await platformWith(bridge);
    const pages = [new Uint8Array([1]), new Uint8Array([2]), new Uint8Array([3])];
    const options = { printer: "P", copies: 1, jobName: "j", paperWMm: 210, paperHMm: 297 };
    await expect(platform.printRaster(pages, 300, options)).rejects.toBe("Printer is offline");
    const written = bridge.calls.filter((c) => c.command === "fs_write").map((c) => decodeURIComponent(c.headers!["x-path"]));
    expect(written.map((p) => p.replace(/.*-page-/, "page-"))).toEqual(["page-1.png", "page-2.png", "page-3.png"]);
    const print = bridge.calls.find((c) => c.command === "print_images")!;
    expect(print.args).toEqual({ paths: written, dpi: 300, options });
    const removed = bridge.calls.filter((c) => c.command === "fs_remove_own").map((c) => (c.args as { path: string }).path);
    expect(removed).toEqual(written);
  });

  it("answers API requests with raw bodies and its headers", async () => {
    const bridge = fakeBridge(hostAnswers());
    const platform = await platformWith(bridge);
    await platform.apiRespond(7, { status: 201, body: "é", headers: [["content-type", "text/plain"]] });
    let call = bridge.calls.at(-1)!;
    expect(Array.from(call.args as Uint8Array)).toEqual([0xc3, 0xa9]);
    expect(call.headers).toEqual({
      "x-id": "7",
      "x-status": "201",
      "x-headers": encodeURIComponent('[["content-type","text/plain"]]'),
    });
    await platform.apiRespond(8, { status: 200, file: "/tmp/a b.pdf" });
    call = bridge.calls.at(-1)!;
    expect((call.args as Uint8Array).length).toBe(0);
    expect(call.headers).toMatchObject({ "x-headers": "%5B%5D", "x-file": "%2Ftmp%2Fa%20b.pdf" });
  });

  it("passes an HTTP call as x-meta and the body bytes, and decodes the frame", async () => {
    const head = new TextEncoder().encode(JSON.stringify({ status: 200, headers: [["a", "b"]], url: "https://x/y" }));
    const reply = new Uint8Array(4 + head.length + 2);
    new DataView(reply.buffer).setUint32(0, head.length);
    reply.set(head, 4);
    reply.set([5, 6], 4 + head.length);
    const bridge = fakeBridge(hostAnswers({ http_request: () => reply.buffer }));
    const platform = await platformWith(bridge);
    const result = await platform.http({ method: "POST", url: "https://x", body: "hi", timeoutMs: 5000 });
    expect(result).toMatchObject({ status: 200, headers: [["a", "b"]], url: "https://x/y" });
    expect(Array.from(result.body)).toEqual([5, 6]);
    const call = bridge.calls.at(-1)!;
    expect(JSON.parse(decodeURIComponent(call.headers!["x-meta"]))).toEqual({
      method: "POST",
      url: "https://x",
      headers: [],
      timeoutMs: 5000,
    });
  });

  it("subscribes to host events, hands handlers only the payload, and unsubscribes in order", async () => {
    const bridge = fakeBridge(hostAnswers({ "plugin:event|listen": () => 42 }));
    const platform = await platformWith(bridge);
    const seen: unknown[] = [];
    const stop = await platform.onTray((action) => seen.push(action));
    const listen = bridge.calls.at(-1)!;
    expect(listen.args).toMatchObject({ event: "varnel://tray", target: { kind: "Any" } });
    bridge.fire((listen.args as { handler: number }).handler, "queue");
    expect(seen).toEqual(["queue"]);
    stop();
    expect(bridge.unregisterListener).toHaveBeenCalledWith("varnel://tray", 42);
    expect(bridge.calls.at(-1)).toMatchObject({ command: "plugin:event|unlisten", args: { event: "varnel://tray", eventId: 42 } });
  });

  it("names temporary files by time, a random part and the name", () => {
    expect(tempFilePathIn("/tmp/V", "print.pdf")).toMatch(/^\/tmp\/V\/[0-9a-z]+-[0-9a-z]{1,5}-print\.pdf$/);
    expect(tempFilePathIn("C:\\T\\Varnel", "x.png")).toMatch(/^C:\\T\\Varnel\\[0-9a-z]+-[0-9a-z]{1,5}-x\.png$/);
  });
});
