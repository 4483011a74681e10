// Raster items drawn and encoded on a real canvas, and a whole PDF written in the browser
// engine, then checked in Node with qpdf and poppler.
import { afterAll, beforeAll, expect, it } from "vitest";
import { startWebHarness, withModule, type WebHarness } from "../e2e/web/harness";
import { imageList, pdfFolder, qpdfCheck, renderPage } from "./pdfReaders.testing";

let harness: WebHarness;
const folder = pdfFolder();
beforeAll(async () => {
  harness = await startWebHarness();
});
afterAll(async () => {
  await harness?.close();
  folder.remove();
});

it("stores a photo as JPEG on white, drawn in item coordinates", async () => {
  const page = await harness.newPage();
  const result = await withModule(page, "/output/pdfRaster.ts", async (m) => {
    let drawnAt = 0;
    const item = {
      kind: "raster",
      key: "p",
      matrix: [1, 0, 0, 1, 0, 0],
      box: { x: 2, y: 3, w: 10, h: 5 },
      photo: true,
      maxPxPerMm: 4,
      draw: async (ctx: CanvasRenderingContext2D, pxPerMm: number) => {
        drawnAt = pxPerMm;
        await new Promise((resolve) => setTimeout(resolve, 1));
        ctx.fillStyle = "#ff0000";
        ctx.fillRect(2, 3, 5, 5); // the left half of the box; the right half stays empty
      },
    };
    const encoded = await m.rasterEncoder.encode(item, 300 / 25.4, 0.95);
    const bitmap = await createImageBitmap(new Blob([encoded.jpeg], { type: "image/jpeg" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext("2d")!;
    ctx.drawImage(bitmap, 0, 0);
    const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3));
    return { w: encoded.w, h: encoded.h, size: [bitmap.width, bitmap.height], drawnAt, left: at(10, 10), right: at(30, 10) };
  });
  expect(result).toMatchObject({ w: 40, h: 20, size: [40, 20], drawnAt: 4 });
  expect(result.left.map((v: number, i: number) => Math.abs(v - [255, 0, 0][i]) < 30)).toEqual([true, true, true]);
  expect(result.right.every((v: number) => v > 240)).toBe(true);
});

it("keeps exact pixels and transparency for other pictures", async () => {
  const page = await harness.newPage();
  const result = await withModule(page, "/output/pdfRaster.ts", async (m) => {
    const item = (fill: (ctx: CanvasRenderingContext2D) => void) => ({
      kind: "raster",
      key: "k",
      matrix: [1, 0, 0, 1, 0, 0],
      box: { x: 0, y: 0, w: 2, h: 1 },
      photo: false,
      draw: fill,
    });
    const halfClear = await m.rasterEncoder.encode(
      item((ctx) => {
        ctx.fillStyle = "rgb(0, 0, 255)";
        ctx.fillRect(1, 0, 1, 1);
      }),
      1,
      0.9,
    );
    const opaque = await m.rasterEncoder.encode(
      item((ctx) => {
        ctx.fillStyle = "#00ff00";
        ctx.fillRect(0, 0, 2, 1);
      }),
      1,
      0.9,
    );
    return {
      halfClear: { w: halfClear.w, h: halfClear.h, rgb: Array.from(halfClear.rgb), alpha: Array.from(halfClear.alpha) },
      opaque: { rgb: Array.from(opaque.rgb), alpha: opaque.alpha },
    };
  });
  expect(result.halfClear).toEqual({ w: 2, h: 1, rgb: [255, 255, 255, 0, 0, 255], alpha: [0, 255] });
  expect(result.opaque).toEqual({ rgb: [0, 255, 0, 0, 255, 0], alpha: null });
});

it("writes a file whose photo, shared by two sheets, is one JPEG object", async () => {
  const page = await harness.newPage();
  const base64 = await withModule(page, "/output/pdf.ts", async (m) => {
    const photo = {
      kind: "raster",
      key: "photo-1",
      matrix: [1, 0, 0, 1, 20, 20],
      box: { x: 0, y: 0, w: 40, h: 40 },
      clip: [{ t: "M", x: 20, y: 0 }, { t: "L", x: 40, y: 20 }, { t: "L", x: 20, y: 40 }, { t: "L", x: 0, y: 20 }, { t: "Z" }],
      photo: true,
      draw: (ctx: CanvasRenderingContext2D) => {
        ctx.fillStyle = "#ff0000";
        ctx.fillRect(0, 0, 40, 40);
      },
    };
    const sticker = {
      kind: "raster",
      key: "sticker",
      matrix: [1, 0, 0, 1, 100, 20],
      box: { x: 0, y: 0, w: 40, h: 40 },
      photo: false,
      draw: (ctx: CanvasRenderingContext2D) => {
        ctx.fillStyle = "#0000ff";
        ctx.beginPath();
        ctx.arc(20, 20, 15, 0, Math.PI * 2);
        ctx.fill();
      },
    };
    const sheet = { width: 210, height: 297, items: [photo, sticker] };
    const bytes: Uint8Array = await m.writePdf([sheet, sheet], { dpi: 150, jpegQuality: 0.9, title: "Two sheets" });
    let text = "";
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  });
  const path = folder.save("browser.pdf", Buffer.from(base64, "base64"));
  qpdfCheck(path);
  const rows = imageList(path).map(({ page, type, enc, object, width }) => [page, type, enc, object, width]);
  const side = Math.ceil((40 * 150) / 25.4);
  expect(rows).toEqual([
    [1, "image", "jpeg", 6, side],
    [1, "image", "image", 7, side],
    [1, "smask", "image", 7, side],
    [2, "image", "jpeg", 6, side],
    [2, "image", "image", 7, side],
    [2, "smask", "image", 7, side],
  ]);
  const sheet = renderPage(path, 2, 50);
  const at = (xMm: number, yMm: number) => sheet.at((xMm * 50) / 25.4, (yMm * 50) / 25.4);
  expect(at(40, 40)[0]).toBeGreaterThan(200);
  expect(at(40, 40)[1]).toBeLessThan(60);
  expect(at(22, 22)).toEqual([255, 255, 255]); // outside the diamond clip
  expect(at(120, 40)[2]).toBeGreaterThan(200);
  expect(at(120, 40)[0]).toBeLessThan(60);
  expect(at(102, 22)).toEqual([255, 255, 255]); // transparent corner of the sticker
});
