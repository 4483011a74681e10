// The PDF writer over synthetic pixel data, checked with qpdf, poppler and Ghostscript.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { PathOp } from "../templates/path";
import type { DisplayItem, PageDocument, RasterItem } from "./pageDocument";
import { writePdf, type PdfOptions } from "./pdf";
import type { EncodedRaster, RasterEncoder } from "./pdfRaster";
import {
  checkCrossReference,
  contentText,
  imageList,
  pdfFolder,
  pdfInfo,
  qpdfCheck,
  qpdfObjects,
  renderPage,
  renderPageJpeg,
  separations,
  type Pixmap,
} from "./pdfReaders.testing";

const folder = pdfFolder();
afterAll(() => folder.remove());

const LETTER = { width: 215.9, height: 279.4 };

function rect(x: number, y: number, w: number, h: number): PathOp[] {
  return [{ t: "M", x, y }, { t: "L", x: x + w, y }, { t: "L", x: x + w, y: y + h }, { t: "L", x, y: y + h }, { t: "Z" }];
}

function raster(key: string, x: number, y: number, size: number, extra: Partial<RasterItem> = {}): RasterItem {
  return { kind: "raster", key, matrix: [1, 0, 0, 1, x, y], box: { x: 0, y: 0, w: size, h: size }, photo: false, draw: () => {}, ...extra };
}

/** Hands out fixed pixel data by raster key and counts how often each key was encoded. */
function fixedEncoder(pictures: Record<string, EncodedRaster>): RasterEncoder & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    async encode(item) {
      calls.push(item.key);
      const picture = pictures[item.key];
      if (!picture) throw new Error(`no picture for ${item.key}`);
      return picture;
    },
  };
}

/** w × h pixels of one colour; `clearLeftHalf` makes the left half fully transparent. */
function solid(w: number, h: number, [r, g, b]: number[], clearLeftHalf = false): EncodedRaster {
  const rgb = new Uint8Array(w * h * 3);
  const alpha = new Uint8Array(w * h).fill(255);
  for (let i = 0; i < w * h; i++) rgb.set([r, g, b], i * 3);
  if (clearLeftHalf) for (let i = 0; i < w * h; i++) if (i % w < w / 2) alpha[i] = 0;
  return { w, h, rgb, alpha: clearLeftHalf ? alpha : null };
}

async function save(name: string, documents: PageDocument[], options: Partial<PdfOptions> = {}) {
  const bytes = await writePdf(documents, { dpi: 300, jpegQuality: 0.9, ...options });
  const path = folder.save(name, bytes);
  qpdfCheck(path);
  checkCrossReference(bytes);
  return { path, bytes, objects: qpdfObjects(path) };
}

const mmToPx = (mm: number, dpi: number) => (mm * dpi) / 25.4;
const pixel = (page: Pixmap, xMm: number, yMm: number, dpi: number) => page.at(mmToPx(xMm, dpi), mmToPx(yMm, dpi));
const near = (actual: number[], expected: number[], tolerance = 40) =>
  expect(actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance), `${actual} ≈ ${expected}`).toBe(true);

// A JPEG photo of 16 × 16 red pixels, made by poppler from a page of that size.
let redJpeg: EncodedRaster;
beforeAll(async () => {
  const side = (16 * 25.4) / 72;
  const page = await writePdf([{ width: side, height: side, background: "#ff0000", items: [] }], { dpi: 72, jpegQuality: 1 });
  const path = folder.save("red.pdf", page);
  const size = renderPage(path, 1, 72);
  redJpeg = { w: size.width, h: size.height, jpeg: renderPageJpeg(path, 72) };
});

describe("pages", () => {
  it.each([
    ["US Letter", 215.9, 279.4, "612 x 792"],
    ["A4", 210, 297, "595.276 x 841.89"],
    ["a 50 × 30 mm label", 50, 30, "141.732 x 85.0394"],
  ])("%s gets its exact size in points", async (_name, width, height, size) => {
    const { path } = await save(`size-${width}.pdf`, [{ width, height, items: [] }]);
    expect(pdfInfo(path).pageSizes).toEqual([size]);
  });

  it("flips user space into millimetres from the top left and asks viewers not to scale", async () => {
    const { objects, path } = await save("letter.pdf", [{ ...LETTER, background: "#ffcc00", items: [] }], { title: "Sheets (1)" });
    expect(objects.get(1)?.value).toEqual({ "/Type": "/Catalog", "/Pages": "2 0 R", "/ViewerPreferences": { "/PrintScaling": "/None" } });
    expect(objects.get(4)?.value).toMatchObject({ "/BaseFont": "/Helvetica", "/Encoding": "/WinAnsiEncoding" });
    expect(objects.get(5)?.value).toMatchObject({ "/BaseFont": "/Helvetica-Bold" });
    const page = objects.get(7)?.value as Record<string, unknown>;
    expect(page["/MediaBox"]).toEqual([0, 0, 612, 792]);
    expect(contentText(objects, 6)).toBe("q\n2.8346 0 0 -2.8346 0 792 cm\nq\n1 0.8 0 rg\n0 0 215.9 279.4 re f\nQ\nQ\n");
    const info = pdfInfo(path).fields;
    expect([info.Title, info.Producer, info.Creator]).toEqual(["Sheets (1)", "Varnel", "Varnel"]);
    expect((objects.get(3)?.value as Record<string, string>)["/CreationDate"]).toMatch(/^u:D:\d{14}Z$/);
  });

  it("calls the file \"Varnel print\" without a title", async () => {
    const { path } = await save("untitled.pdf", [{ width: 10, height: 10, items: [] }]);
    expect(pdfInfo(path).fields.Title).toBe("Varnel print");
  });
});

describe("paths and text", () => {
  const items: DisplayItem[] = [
    { kind: "path", path: rect(20, 20, 40, 40), fill: "#ff0000" },
    { kind: "path", path: rect(0, 0, 10, 10), matrix: [2, 0, 0, 2, 100, 20], fill: "#0000ff", stroke: { color: "#00ff00", width: 0.5, dash: [2, 1.5] } },
    { kind: "path", path: rect(20, 80, 40, 40), stroke: { color: "transparent", width: 2 } },
    { kind: "path", path: rect(150, 150, 40, 40) },
    { kind: "text", x: 100, y: 150, text: "(W)\\ é €", size: 10, color: "#000000", align: "center", bold: true, rotation: 90 },
  ];

  it("writes the operators of each item", async () => {
    const { objects } = await save("items.pdf", [{ ...LETTER, items }]);
    const content = contentText(objects, 6);
    expect(content).toContain("q\n1 0 0 rg\n20 20 m\n60 20 l\n60 60 l\n20 60 l\nh\nf\nQ\n");
    expect(content).toContain("q\n2 0 0 2 100 20 cm\n0 0 1 rg\n0 1 0 RG\n0.5 w\n[2 1.5] 0 d\n0 0 m\n");
    expect(content).toContain("h\nB\nQ\n");
    // A colour PDF cannot show is painted black; the path with neither fill nor stroke is left out.
    expect(content).toContain("q\n0 0 0 RG\n2 w\n[] 0 d\n20 80 m\n");
    expect(content).not.toContain("150 150 m");
    // Bold text centred on the anchor and turned 90°: ( W ) \ space é space € in thousandths of 10 mm.
    const half = (333 + 944 + 333 + 278 + 278 + 556 + 278 + 556) / 200;
    expect(content).toContain(`q\n0 0 0 rg\nBT\n/F2 10 Tf\n0 1 1 0 100 ${150 - half} Tm\n(\\(W\\)\\\\ \\351 \\200) Tj\nET\nQ\n`);
  });

  it("renders where the items are", async () => {
    const upright: DisplayItem = { kind: "text", x: 100, y: 250, text: "III", size: 30, color: "#000000", align: "center", bold: true };
    const { path } = await save("items-render.pdf", [{ ...LETTER, background: "#eeeeee", items: [...items, upright] }]);
    const page = renderPage(path, 1, 72);
    expect([page.width, page.height]).toEqual([612, 792]);
    near(pixel(page, 40, 40, 72), [255, 0, 0]);
    near(pixel(page, 110, 30, 72), [0, 0, 255]);
    near(pixel(page, 20, 100, 72), [0, 0, 0], 90);
    near(pixel(page, 40, 100, 72), [238, 238, 238]);
    near(pixel(page, 170, 170, 72), [238, 238, 238]);
    // Glyphs stand on the baseline, upright: the middle stem is above the anchor, nothing below it.
    near(pixel(page, 100, 240, 72), [0, 0, 0]);
    near(pixel(page, 100, 256, 72), [238, 238, 238]);
    near(pixel(page, 80, 240, 72), [238, 238, 238]);
  });

  it("applies a calibration to the items and not to the background", async () => {
    const square: PageDocument = { ...LETTER, background: "#ffffff", items: [{ kind: "path", path: rect(50, 50, 10, 10), fill: "#000000" }] };
    const { objects, path } = await save("calibrated.pdf", [square], { calibration: { scaleX: 2, scaleY: 1, offsetX: 10, offsetY: 0 } });
    expect(contentText(objects, 6)).toContain("re f\nQ\n0.5 0 0 1 -5 0 cm\n");
    const page = renderPage(path, 1, 72);
    near(pixel(page, 22, 55, 72), [0, 0, 0]);
    near(pixel(page, 55, 55, 72), [255, 255, 255]);
  });
});

describe("rasters", () => {
  const triangle: PathOp[] = [{ t: "M", x: 0, y: 0 }, { t: "L", x: 20, y: 0 }, { t: "L", x: 0, y: 20 }, { t: "Z" }];
  const sheet = (extra: RasterItem[]): PageDocument => ({
    ...LETTER,
    background: "#eeeeee",
    items: [raster("photo", 120, 150, 30, { photo: true }), raster("logo", 20, 150, 20, { clip: triangle }), ...extra],
  });

  async function twoSheets() {
    const encoder = fixedEncoder({ photo: redJpeg, logo: solid(8, 8, [0, 0, 255], true), only2: solid(4, 4, [0, 255, 0]) });
    const progress: string[] = [];
    const file = await save("rasters.pdf", [sheet([]), sheet([raster("only2", 60, 150, 10)])], {
      encoder,
      onProgress: (done, total) => progress.push(`${done}/${total}`),
    });
    return { ...file, encoder, progress };
  }

  it("stores each picture once however many pages draw it", async () => {
    const { path, encoder, progress } = await twoSheets();
    expect(encoder.calls).toEqual(["photo", "logo", "only2"]);
    expect(progress).toEqual(["1/5", "2/5", "3/5", "4/5", "5/5"]);
    const rows = imageList(path).map(({ page, type, color, enc, object, width }) => [page, type, color, enc, object, width]);
    expect(rows).toEqual([
      [1, "image", "rgb", "jpeg", 6, 16],
      [1, "image", "rgb", "image", 7, 8],
      [1, "smask", "gray", "image", 7, 8],
      [2, "image", "rgb", "jpeg", 6, 16],
      [2, "image", "rgb", "image", 7, 8],
      [2, "smask", "gray", "image", 7, 8],
      [2, "image", "rgb", "image", 11, 4],
    ]);
  });

  it("numbers images before their masks and lists each page's own pictures", async () => {
    const { objects } = await twoSheets();
    expect(objects.get(6)?.stream?.dict).toMatchObject({ "/Filter": "/DCTDecode", "/ColorSpace": "/DeviceRGB", "/Width": 16 });
    expect(objects.get(7)?.stream?.dict).toMatchObject({ "/SMask": "8 0 R", "/ColorSpace": "/DeviceRGB" });
    expect(objects.get(8)?.stream?.dict).toMatchObject({ "/ColorSpace": "/DeviceGray", "/Width": 8 });
    const resources = (n: number) => ((objects.get(n)?.value as Record<string, unknown>)["/Resources"] as Record<string, unknown>)["/XObject"];
    expect(resources(10)).toEqual({ "/Im1": "6 0 R", "/Im2": "7 0 R" });
    expect(resources(13)).toEqual({ "/Im1": "6 0 R", "/Im2": "7 0 R", "/Im3": "11 0 R" });
    expect(contentText(objects, 9)).toContain("q\n1 0 0 1 20 150 cm\n0 0 m\n20 0 l\n0 20 l\nh\nW n\n20 0 0 -20 0 20 cm\n/Im2 Do\nQ\n");
  });

  it("renders the pictures upright, masked and clipped", async () => {
    const { path } = await twoSheets();
    const page = renderPage(path, 2, 72);
    near(pixel(page, 135, 165, 72), [255, 0, 0]);
    near(pixel(page, 65, 155, 72), [0, 255, 0]);
    // Left half transparent, right half blue; the lower right corner lies outside the clip.
    near(pixel(page, 24, 153, 72), [238, 238, 238]);
    near(pixel(page, 34, 153, 72), [0, 0, 255]);
    near(pixel(page, 36, 166, 72), [238, 238, 238]);
  });
});

describe("cut lines in a spot colour", () => {
  const cut = (spot: string): DisplayItem => ({ kind: "path", path: rect(30, 30, 60, 60), stroke: { color: "#ff00ff", width: 2, spot } });

  it("names the separation and reuses it on every page", async () => {
    const sheet = { ...LETTER, items: [cut("CutContour"), cut("Cut Contour"), cut("CutContour")] };
    const { objects, bytes } = await save("spots.pdf", [sheet, sheet]);
    expect((objects.get(6)?.value as unknown[]).slice(0, 3)).toEqual(["/Separation", "/CutContour", "/DeviceCMYK"]);
    expect(objects.get(7)?.value).toEqual({ "/Type": "/ExtGState", "/OP": true, "/op": true, "/OPM": 1 });
    expect(Buffer.from(bytes).toString("latin1")).toContain("8 0 obj\n[/Separation /Cut#20Contour /DeviceCMYK");
    for (const page of [10, 12]) {
      const resources = (objects.get(page)?.value as Record<string, Record<string, unknown>>)["/Resources"];
      expect(resources["/ColorSpace"]).toEqual({ "/CS1": "6 0 R", "/CS2": "8 0 R" });
      expect(resources["/ExtGState"]).toEqual({ "/GSop": "7 0 R" });
    }
    expect(contentText(objects, 11)).toContain("q\n/GSop gs\n/CS2 CS\n1 SCN\n2 w\n[] 0 d\n30 30 m\n");
  });

  it("prints on a plate of its own without knocking out the artwork under it", async () => {
    const sheet: PageDocument = { ...LETTER, items: [{ kind: "path", path: rect(20, 20, 80, 80), fill: "#ff00ff" }, cut("CutContour")] };
    const { path } = await save("plate.pdf", [sheet]);
    const plates = separations(path, 1, 50);
    expect([...plates.keys()].sort()).toEqual(["Black", "CutContour", "Cyan", "Magenta", "Yellow"]);
    const ink = (plate: string, x: number, y: number) => pixel(plates.get(plate)!, x, y, 50)[0] < 128;
    expect([ink("CutContour", 60, 30), ink("CutContour", 60, 60), ink("CutContour", 10, 10)]).toEqual([true, false, false]);
    // Overprint keeps the magenta fill under the cut line.
    expect([ink("Magenta", 60, 30), ink("Magenta", 60, 60), ink("Magenta", 10, 10)]).toEqual([true, true, false]);
  });
});

describe("cancelling", () => {
  it("stops before the next item once the signal fires", async () => {
    const controller = new AbortController();
    const encoder = fixedEncoder({ a: solid(2, 2, [0, 0, 0]), b: solid(2, 2, [0, 0, 0]) });
    const run = writePdf([{ ...LETTER, items: [raster("a", 0, 0, 5), raster("b", 10, 0, 5)] }], {
      dpi: 300,
      jpegQuality: 0.9,
      encoder,
      signal: controller.signal,
      onProgress: () => controller.abort(),
    });
    await expect(run).rejects.toMatchObject({ name: "AbortError", message: "Export cancelled" });
    expect(encoder.calls).toEqual(["a"]);
  });
});
