// The export actions over a stand-in platform and renderers: file names, stored ZIP archives
// read back by unzip, and the notices.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project } from "../projects/project";
import type { PageDocument } from "./pageDocument";

const platform = { kind: "desktop", saveFile: vi.fn(), writeJson: vi.fn() };
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));
vi.mock("./ensureOutlines", () => ({ ensureOutlines: async (project: Project) => project }));
const layoutPageDocuments = vi.fn((_project: Project, options: { pages: number[] }) =>
  options.pages.map((index): PageDocument => ({ width: 100, height: 50, items: [], title: `sheet ${index + 1}` })),
);
vi.mock("./pageDocuments", () => ({ layoutPageDocuments }));
const renderPagesToImages = vi.fn(async (documents: PageDocument[], _dpi: number, options: { type: string }) =>
  documents.map((document) => new Blob([`${document.title} as ${options.type}`], { type: options.type })),
);
const renderLayoutPdf = vi.fn(async () => new TextEncoder().encode("%PDF-1.7 layout"));
vi.mock("./printPipeline", () => ({ renderPagesToImages, renderLayoutPdf }));
const cutFiles = vi.fn();
vi.mock("./cutFiles", () => ({ cutFiles }));
const stickerPngs = vi.fn();
vi.mock("./stickerPngs", () => ({ stickerPngs }));

const actions = await import("./exportActions");
const { useAppStore } = await import("../app/store");
const initialApp = useAppStore.getState();

const dir = mkdtempSync(join(tmpdir(), "varnel-export-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const project = { name: "Summer Fair 2026", pages: [{}, {}, {}, {}, {}, {}] } as unknown as Project;
const toasts = () => useAppStore.getState().toasts.map(({ kind, title, message }) => ({ kind, title, message }));
const saved = (call = 0) => {
  const [bytes, name, filters] = platform.saveFile.mock.calls[call];
  return { bytes: bytes as Uint8Array, name: name as string, filters };
};

/** unzip's own check and listing of an archive the platform was asked to save. */
function readArchive(bytes: Uint8Array) {
  const path = join(dir, `archive-${Math.random().toString(36).slice(2)}.zip`);
  writeFileSync(path, bytes);
  const test = spawnSync("unzip", ["-t", path], { encoding: "utf8" });
  expect(test.status, test.stdout + test.stderr).toBe(0);
  const listing = spawnSync("unzip", ["-Z1", path], { encoding: "utf8" }).stdout.trim().split("\n");
  const verbose = spawnSync("unzip", ["-v", path], { encoding: "utf8" }).stdout;
  const methods = [...verbose.matchAll(/^\s*\d+\s+([A-Za-z]\w*)\s/gm)].map((m) => m[1]);
  const text = (name: string) => spawnSync("unzip", ["-p", path, name], { encoding: "utf8" }).stdout;
  return { names: listing, methods, text };
}

beforeEach(() => {
  platform.saveFile.mockReset().mockResolvedValue("/home/me/Downloads/out");
  layoutPageDocuments.mockClear();
  renderPagesToImages.mockClear();
  cutFiles.mockReset();
  stickerPngs.mockReset();
  useAppStore.setState({ ...initialApp, toasts: [] }, true);
});

describe("saveExportFiles", () => {
  it("refuses to save nothing", async () => {
    await expect(actions.saveExportFiles({}, "x.zip", "Sticker")).rejects.toThrow("Nothing to export on those sheets.");
  });

  it("saves one file as it is, with a filter of its type", async () => {
    const path = await actions.saveExportFiles({ "cat 50x50mm x2.png": new Uint8Array([1, 2]) }, "s.zip", "Sticker");
    expect(path).toBe("/home/me/Downloads/out");
    expect(saved()).toEqual({ bytes: new Uint8Array([1, 2]), name: "cat 50x50mm x2.png", filters: [{ name: "PNG", extensions: ["png"] }] });
    expect(toasts()).toEqual([{ kind: "success", title: "Sticker exported", message: "/home/me/Downloads/out" }]);
  });

  it("saves several files as one ZIP of stored entries", async () => {
    const encoder = new TextEncoder();
    await actions.saveExportFiles({ "a.svg": encoder.encode("<svg/>"), "b.svg": encoder.encode("<svg></svg>") }, "base-cut-files.zip", "Cut file");
    const { bytes, name, filters } = saved();
    expect([name, filters]).toEqual(["base-cut-files.zip", [{ name: "ZIP", extensions: ["zip"] }]]);
    const archive = readArchive(bytes);
    expect(archive.names).toEqual(["a.svg", "b.svg"]);
    expect(archive.methods).toEqual(["Stored", "Stored"]);
    expect(archive.text("b.svg")).toBe("<svg></svg>");
    expect(toasts()).toEqual([{ kind: "success", title: "2 cut files exported", message: "/home/me/Downloads/out" }]);
  });

  it("stays quiet when the user cancels the save dialog", async () => {
    platform.saveFile.mockResolvedValue(null);
    expect(await actions.saveExportFiles({ "a.pdf": new Uint8Array([1]) }, "a.zip", "PDF")).toBeNull();
    expect(toasts()).toEqual([]);
  });
});

describe("export actions", () => {
  it("names files after the layout, or varnel without a usable name", () => {
    expect(actions.exportBaseName("Summer Fair 2026")).toBe("summer-fair-2026");
    expect(actions.exportBaseName("***")).toBe("varnel");
  });

  it("exports the layout as one PDF", async () => {
    const calibration = { scaleX: 1.01, scaleY: 1, offsetX: 0, offsetY: 0 };
    const options = { sheets: [0, 2], dpi: 300, cutLines: true, cutAs: "spot" as const, calibration };
    expect(await actions.exportLayoutPdf(project, options)).toBe("/home/me/Downloads/out");
    expect(renderLayoutPdf).toHaveBeenCalledWith(project, expect.objectContaining({ pages: [0, 2], dpi: 300, cutLines: true, cutAs: "spot", calibration }));
    expect(saved()).toMatchObject({ name: "summer-fair-2026.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] });
    expect(toasts()).toEqual([{ kind: "success", title: "PDF exported", message: "/home/me/Downloads/out" }]);
  });

  it("saves a single sheet as one JPEG file", async () => {
    await actions.exportSheetImages(project, { sheets: [3], dpi: 200, cutLines: false, calibration: null, type: "jpeg" });
    expect(layoutPageDocuments.mock.calls[0][1]).toEqual({ pages: [3], dpi: 200, cutLines: false, cutAs: "line" });
    expect(renderPagesToImages.mock.calls[0][2]).toMatchObject({ type: "image/jpeg", quality: 0.93, calibration: null });
    const { bytes, name, filters } = saved();
    expect([name, filters]).toEqual(["summer-fair-2026.jpg", [{ name: "JPG", extensions: ["jpg"] }]]);
    expect(new TextDecoder().decode(bytes)).toBe("sheet 4 as image/jpeg");
    expect(toasts()).toEqual([{ kind: "success", title: "Image exported", message: "/home/me/Downloads/out" }]);
  });

  it("saves sheets 2, 5 and 6 as a ZIP of pictures numbered by sheet", async () => {
    await actions.exportSheetImages(project, { sheets: [1, 4, 5, 9], dpi: 300, cutLines: true, calibration: null, type: "png" });
    const { bytes, name } = saved();
    expect(name).toBe("summer-fair-2026-sheets.zip");
    const archive = readArchive(bytes);
    expect(archive.names).toEqual(["summer-fair-2026-sheet-2.png", "summer-fair-2026-sheet-5.png", "summer-fair-2026-sheet-6.png"]);
    expect(archive.text("summer-fair-2026-sheet-5.png")).toBe("sheet 5 as image/png");
    expect(toasts()).toEqual([{ kind: "success", title: "3 images exported", message: "/home/me/Downloads/out" }]);
  });

  it.each([
    ["svg", "Cricut Design Space, Silhouette Studio or your laser software"],
    ["dxf", "Silhouette Studio"],
  ] as const)("exports %s cut files and says how to import them", async (type, software) => {
    cutFiles.mockResolvedValue({ [`base-cut.${type}`]: "0\nSECTION ü" });
    await actions.exportCutFiles(project, { sheets: [], type, base: "base" });
    expect(cutFiles).toHaveBeenCalledWith(project, [], type, "base");
    expect(new TextDecoder().decode(saved().bytes)).toBe("0\nSECTION ü");
    expect(toasts()).toEqual([
      { kind: "success", title: "Cut file exported", message: "/home/me/Downloads/out" },
      { kind: "info", title: "Import at 100%", message: `Open it in ${software} and check its size before cutting.` },
    ]);
  });

  it("exports stickers, a ZIP when there are several", async () => {
    stickerPngs.mockResolvedValue({ "cat 50x50mm x2.png": new Uint8Array([1]), "dog 40x60mm x1.png": new Uint8Array([2]) });
    const progress = vi.fn();
    await actions.exportStickers(project, { sheets: [0], dpi: 600, onProgress: progress });
    expect(stickerPngs).toHaveBeenCalledWith(project, [0], 600, progress);
    expect(saved().name).toBe("summer-fair-2026-stickers.zip");
    expect(readArchive(saved().bytes).names).toEqual(["cat 50x50mm x2.png", "dog 40x60mm x1.png"]);
    expect(toasts()).toEqual([{ kind: "success", title: "2 stickers exported", message: "/home/me/Downloads/out" }]);
  });

  it("reports a failure as Export failed, and nothing at all for a cancelled export", async () => {
    stickerPngs.mockResolvedValue({});
    expect(await actions.exportStickers(project, { sheets: [0], dpi: 300 })).toBeNull();
    expect(toasts()).toEqual([{ kind: "error", title: "Export failed", message: "Nothing to export on those sheets." }]);

    useAppStore.setState({ toasts: [] });
    const controller = new AbortController();
    controller.abort();
    renderPagesToImages.mockRejectedValueOnce(new DOMException("Render cancelled", "AbortError"));
    const options = { sheets: [0], dpi: 300, cutLines: true, calibration: null, type: "png" as const, signal: controller.signal };
    expect(await actions.exportSheetImages(project, options)).toBeNull();
    expect(toasts()).toEqual([]);
    expect(platform.saveFile).not.toHaveBeenCalled();
  });
});
