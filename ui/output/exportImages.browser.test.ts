// Pictures made by the print and export pipeline in a real engine: sheet images with and
// without calibration, the template PNG on a transparent or white sheet, and die-cut sticker
// PNGs, the last checked again with pngcheck.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { startWebHarness, withModule, type WebHarness } from "../e2e/web/harness";

let harness: WebHarness;
const dir = mkdtempSync(join(tmpdir(), "varnel-images-"));
beforeAll(async () => {
  harness = await startWebHarness();
});
afterAll(async () => {
  await harness?.close();
  rmSync(dir, { recursive: true, force: true });
});

it("renders one picture per sheet at the resolution, moved by the calibration", async () => {
  const page = await harness.newPage();
  const result = await withModule(page, "/output/printPipeline.ts", async (m) => {
    // A red 20 × 10 mm box at (10, 10) on a 50 × 30 mm sheet.
    const sheet = {
      width: 50,
      height: 30,
      items: [{ kind: "path", path: [{ t: "M", x: 10, y: 10 }, { t: "L", x: 30, y: 10 }, { t: "L", x: 30, y: 20 }, { t: "L", x: 10, y: 20 }, { t: "Z" }], fill: "#ff0000" }],
    };
    const read = async (blob: Blob) => {
      const bitmap = await createImageBitmap(blob);
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d")!;
      context.drawImage(bitmap, 0, 0);
      const at = (x: number, y: number) => Array.from(context.getImageData(x, y, 1, 1).data);
      return { type: blob.type, size: [bitmap.width, bitmap.height], inside: at(150, 150), before: at(95, 150), after: at(305, 150) };
    };
    const progress: number[][] = [];
    const plain = await m.renderPagesToImages([sheet, sheet], 254, { onProgress: (done: number, total: number) => progress.push([done, total]) });
    const [jpeg] = await m.renderPagesToImages([sheet], 254, { type: "image/jpeg", quality: 0.93 });
    const [shifted] = await m.renderPagesToImages([sheet], 254, { calibration: { scaleX: 1, scaleY: 1, offsetX: 1, offsetY: 0 } });
    return { count: plain.length, progress, png: await read(plain[0]), jpeg: await read(jpeg), shifted: await read(shifted) };
  });
  expect(result.count).toBe(2);
  expect(result.progress).toEqual([[1, 2], [2, 2]]);
  expect(result.png).toEqual({ type: "image/png", size: [500, 300], inside: [255, 0, 0, 255], before: [255, 255, 255, 255], after: [255, 255, 255, 255] });
  expect(result.jpeg.type).toBe("image/jpeg");
  expect(result.jpeg.inside[0]).toBeGreaterThan(230);
  expect(result.jpeg.inside[1]).toBeLessThan(30);
  // Drawn 1 mm to the left: the box now covers 9..29 mm.
  expect(result.shifted.before).toEqual([255, 0, 0, 255]);
  expect(result.shifted.after).toEqual([255, 255, 255, 255]);
});

it("exports a template as PNG on a transparent sheet or on white", async () => {
  const page = await harness.newPage();
  const result = await withModule(page, "/output/templateExports.ts", async (m, origin) => {
    const { makeTemplate } = await new Function("url", "return import(url)")(origin + "/templates/template.ts");
    const template = makeTemplate({
      name: "Card",
      page: { width: 50, height: 30 },
      slots: [{ id: "a", x: 5, y: 5, w: 20, h: 20, rotation: 0, shape: { kind: "rect" } }],
    });
    const corner = async (blob: Blob) => {
      const bitmap = await createImageBitmap(blob);
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d")!;
      context.drawImage(bitmap, 0, 0);
      return { size: [bitmap.width, bitmap.height], corner: Array.from(context.getImageData(1, 1, 1, 1).data) };
    };
    return {
      clear: await corner(await m.templatePng(template, { cut: true })),
      white: await corner(await m.templatePng(template, { cut: true }, 254, false)),
    };
  }, harness.url);
  expect(result.clear).toEqual({ size: [295, 177], corner: [0, 0, 0, 0] });
  expect(result.white).toEqual({ size: [500, 300], corner: [255, 255, 255, 255] });
});

it("cuts each sticker out on a transparent picture stamped with its resolution", async () => {
  const page = await harness.newPage();
  const result = await withModule(page, "/output/stickerPngs.ts", async (m, origin) => {
    const load = (path: string) => new Function("url", "return import(url)")(origin + path);
    const { registerImage } = await load("/projects/photoLibrary.ts");
    const { createProject, emptySlotContent } = await load("/projects/project.ts");
    const { makeTemplate } = await load("/templates/template.ts");
    // A photo of a red square on a transparent ground, with its traced outline.
    const photo = new OffscreenCanvas(100, 100);
    const ctx = photo.getContext("2d")!;
    ctx.fillStyle = "#ff0000";
    ctx.fillRect(10, 10, 80, 80);
    const blob = await photo.convertToBlob({ type: "image/png" });
    const meta = {
      id: "img_00000000000000000000000a",
      name: "Red Square_x2.png",
      width: 100,
      height: 100,
      bytes: blob.size,
      mime: "image/png",
      addedAt: 0,
      outline: { d: "M10 10L90 10L90 90L10 90Z", source: "alpha" },
    };
    registerImage(meta, blob);
    const template = makeTemplate({
      name: "Die-cut",
      page: { width: 100, height: 100 },
      slots: [{ id: "a", x: 10, y: 10, w: 50, h: 50, rotation: 0, shape: { kind: "contour", border: 2 } }],
    });
    const project = createProject(template, "Stickers");
    project.images = { [meta.id]: meta };
    project.pages[0].contents = { a: { ...emptySlotContent(), imageId: meta.id } };
    const files = await m.stickerPngs(project, [0], 254);
    const [name] = Object.keys(files);
    const bytes: Uint8Array<ArrayBuffer> = files[name];
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d")!;
    context.drawImage(bitmap, 0, 0);
    const at = (x: number, y: number) => Array.from(context.getImageData(x, y, 1, 1).data);
    let binary = "";
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return {
      names: Object.keys(files),
      size: [bitmap.width, bitmap.height],
      corner: at(0, 0),
      centre: at(Math.floor(bitmap.width / 2), Math.floor(bitmap.height / 2)),
      png: btoa(binary),
    };
  }, harness.url);
  // The sticker (the photo's square and its border) fills the 50 mm slot; its smoothed cut
  // reaches a hair beyond. 10 pixels per mm.
  expect(result.names).toHaveLength(1);
  expect(result.names[0]).toMatch(/^red-square 50(\.1)?x50(\.1)?mm x1\.png$/);
  for (const side of result.size) expect(side === 500 || side === 501 || side === 502).toBe(true);
  expect(result.corner[3]).toBe(0);
  expect(result.centre).toEqual([255, 0, 0, 255]);
  const file = join(dir, "sticker.png");
  writeFileSync(file, Buffer.from(result.png, "base64"));
  const check = spawnSync("pngcheck", ["-v", file], { encoding: "utf8" });
  expect(check.status, check.stdout).toBe(0);
  expect(check.stdout).toContain("10000x10000 pixels/meter (254 dpi)");
});
