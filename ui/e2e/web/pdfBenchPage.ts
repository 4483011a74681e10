// The PDF benchmark's page side: a layout of button sheets full of photos, built as page
// documents by the layout builder and drawn by the real slot drawing, then written once with
// Varnel's writer and once through pdf-lib, in the same page and from the same display lists.
// pdf-lib is loaded by the runner as its browser bundle (the global PDFLib); it is used here only.
import type * as PdfLib from "pdf-lib";
import type { ImageMeta, ImageSource } from "../../projects/imageMeta";
import { emptySlotContent, type Page } from "../../projects/project";
import { makeTemplate, type Slot, type Template } from "../../templates/template";
import type { PathOp } from "../../templates/path";
import type { PageDocument, RasterItem } from "../../output/pageDocument";
import { newTextElement } from "../../output/pageElement";
import { buildPageDocument, type ImageProvider } from "../../output/pageDocuments";
import { writePdf } from "../../output/pdf";
import { rasterEncoder, type EncodedRaster, type RasterEncoder } from "../../output/pdfRaster";

export interface BenchParams {
  sheets: number;
  perSheet: number;
  dpi: number;
  jpegQuality: number;
}

export interface WriterFigures {
  /** From display lists to bytes, rasters drawn and encoded on the way. */
  totalMs: number;
  /** The same with every raster already encoded: the PDF composition alone. */
  composeMs: number;
  bytes: number;
  /** The file as a data URL, for checking with PDF readers. */
  file: string;
}

export interface BenchFigures {
  photoPx: number;
  /** Building the page documents of every sheet. */
  buildMs: number;
  encodeMs: number;
  varnel: WriterFigures;
  pdfLib: WriterFigures;
}

const A4 = { width: 210, height: 297 };
const SLOT = 44;
const BLEED = 1;
const GAP = 3;
const COLUMNS = 4;
const SPOT = "CutContour";

/** A photo-like picture: soft colour fields with grain, different for every seed. */
function syntheticPhoto(size: number, seed: number): OffscreenCanvas {
  const data = new Uint8ClampedArray(size * size * 4);
  let noise = seed * 2654435761;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      noise = (noise * 1103515245 + 12345) >>> 0;
      const grain = (noise >>> 24) / 8;
      const i = (y * size + x) * 4;
      data[i] = 128 + 100 * Math.sin((x + seed * 37) / 41) + grain;
      data[i + 1] = 128 + 90 * Math.cos((y + seed * 17) / 53) + grain;
      data[i + 2] = 128 + 80 * Math.sin((x + y) / 67 + seed) + grain;
      data[i + 3] = 255;
    }
  }
  const canvas = new OffscreenCanvas(size, size);
  canvas.getContext("2d")!.putImageData(new ImageData(data, size, size), 0, 0);
  return canvas;
}

/** Round buttons in a 4 × 6 grid with a bleed, magenta cut outlines and a caption on every sheet. */
function benchTemplate(perSheet: number): Template {
  const rows = Math.ceil(perSheet / COLUMNS);
  const left = (A4.width - COLUMNS * SLOT - (COLUMNS - 1) * GAP) / 2;
  const top = (A4.height - rows * SLOT - (rows - 1) * GAP) / 2;
  const slots: Slot[] = Array.from({ length: perSheet }, (_, i) => ({
    id: `s${i + 1}`,
    x: left + (i % COLUMNS) * (SLOT + GAP),
    y: top + Math.floor(i / COLUMNS) * (SLOT + GAP),
    w: SLOT,
    h: SLOT,
    rotation: 0,
    shape: { kind: "circle" },
  }));
  const template = makeTemplate({
    name: "Benchmark buttons",
    page: A4,
    slots,
    guides: { bleed: BLEED },
    cut: { style: "outline", color: "#ff00ff", width: 0.25 },
  });
  const caption = newTextElement({ id: "caption", text: "Order 1042 · sheet {$page} of {$pages}", x: A4.width / 2, y: A4.height - 5, size: 8.5, color: "#333333" });
  return { ...template, elements: [caption] };
}

/**
 * Every sheet as the layout builder makes it: each slot holds a photo of its own (a different
 * id on every sheet, so each raster is its own picture), drawn from a few synthetic pictures.
 */
function layoutDocuments(params: BenchParams, photoPx: number, pictures: OffscreenCanvas[]): PageDocument[] {
  const template = benchTemplate(params.perSheet);
  const imageMeta: Record<string, ImageMeta> = {};
  const pictureOf = new Map<string, OffscreenCanvas>();
  const pages: Page[] = [];
  for (let sheet = 0; sheet < params.sheets; sheet++) {
    const page: Page = { id: `pg${sheet}`, contents: {} };
    template.slots.forEach((slot, i) => {
      const id = `img_${String(sheet * params.perSheet + i).padStart(24, "0")}`;
      imageMeta[id] = { id, name: `photo ${sheet + 1}-${i + 1}.jpg`, width: photoPx, height: photoPx, bytes: 1, mime: "image/jpeg", addedAt: 0 };
      pictureOf.set(id, pictures[i % pictures.length]);
      page.contents[slot.id] = { ...emptySlotContent(), imageId: id };
    });
    pages.push(page);
  }
  const images: ImageProvider = {
    async get(id): Promise<ImageSource | null> {
      const picture = pictureOf.get(id);
      return picture ? { source: picture, width: photoPx, height: photoPx } : null;
    },
  };
  return pages.map((page, index) =>
    buildPageDocument(template, page, {
      images,
      imageMeta,
      cutLines: true,
      spot: SPOT,
      dpi: params.dpi,
      title: `Benchmark — page ${index + 1}`,
      pageNumber: index + 1,
      pageCount: params.sheets,
      context: { name: "Benchmark" },
    }),
  );
}

/** Encodes each raster key once and hands the result out again afterwards. */
function cachingEncoder(source: RasterEncoder, cache = new Map<string, EncodedRaster>()): RasterEncoder {
  return {
    async encode(item, pxPerMm, quality) {
      let encoded = cache.get(item.key);
      if (!encoded) {
        encoded = await source.encode(item, pxPerMm, quality);
        cache.set(item.key, encoded);
      }
      return encoded;
    },
  };
}

function hexColour(lib: typeof PdfLib, colour: string) {
  const n = parseInt(colour.slice(1), 16);
  return lib.rgb(((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255);
}

/**
 * The same documents through pdf-lib, written the way its documentation suggests: drawText for
 * text, embedJpg for photos (once per key), content operators for paths and clips. pdf-lib has no
 * separation colours, so cut lines are plain strokes there.
 */
async function writeWithPdfLib(lib: typeof PdfLib, documents: PageDocument[], params: BenchParams, encoder: RasterEncoder) {
  const op = lib;
  const pdf = await lib.PDFDocument.create();
  pdf.setTitle("Benchmark");
  const regular = await pdf.embedFont(lib.StandardFonts.Helvetica);
  const bold = await pdf.embedFont(lib.StandardFonts.HelveticaBold);
  const images = new Map<string, PdfLib.PDFImage>();
  const k = 72 / 25.4;
  const pathOps = (path: PathOp[]) =>
    path.map((p) =>
      p.t === "M" ? op.moveTo(p.x, p.y) : p.t === "L" ? op.lineTo(p.x, p.y) : p.t === "C" ? op.appendBezierCurve(p.x1, p.y1, p.x2, p.y2, p.x, p.y) : op.closePath(),
    );
  for (const document of documents) {
    const heightPt = document.height * k;
    const page = pdf.addPage([document.width * k, heightPt]);
    const flip = op.concatTransformationMatrix(k, 0, 0, -k, 0, heightPt);
    for (const item of document.items) {
      if (item.kind === "text") {
        const font = item.bold ? bold : regular;
        const size = item.size * k;
        const width = font.widthOfTextAtSize(item.text, size);
        const shift = item.align === "center" ? -width / 2 : item.align === "right" ? -width : 0;
        page.drawText(item.text, { x: item.x * k + shift, y: heightPt - item.y * k, size, font, color: hexColour(lib, item.color) });
      } else if (item.kind === "path") {
        if (!item.fill && !item.stroke) continue;
        const ops = [op.pushGraphicsState(), flip];
        if (item.matrix) ops.push(op.concatTransformationMatrix(...item.matrix));
        if (item.fill) ops.push(op.setFillingColor(hexColour(lib, item.fill)));
        if (item.stroke) ops.push(op.setStrokingColor(hexColour(lib, item.stroke.color)), op.setLineWidth(item.stroke.width));
        ops.push(...pathOps(item.path), item.fill && item.stroke ? op.fillAndStroke() : item.fill ? op.fill() : op.stroke(), op.popGraphicsState());
        page.pushOperators(...ops);
      } else {
        const raster: RasterItem = item;
        let image = images.get(raster.key);
        if (!image) {
          const encoded = await encoder.encode(raster, params.dpi / 25.4, params.jpegQuality);
          if (!("jpeg" in encoded)) throw new Error("the benchmark layout holds photos only");
          image = await pdf.embedJpg(encoded.jpeg);
          images.set(raster.key, image);
        }
        const name = page.node.newXObject("Im", image.ref);
        const { x, y, w, h } = raster.box;
        const ops = [op.pushGraphicsState(), flip, op.concatTransformationMatrix(...raster.matrix)];
        if (raster.clip?.length) ops.push(...pathOps(raster.clip), op.clip(), op.endPath());
        ops.push(op.concatTransformationMatrix(w, 0, 0, -h, x, y + h), op.drawObject(name), op.popGraphicsState());
        page.pushOperators(...ops);
      }
    }
  }
  return pdf.save();
}

function dataUrl(bytes: Uint8Array): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(new Blob([bytes as BlobPart], { type: "application/pdf" }));
  });
}

async function timed<T>(work: () => Promise<T>): Promise<[T, number]> {
  const start = performance.now();
  const result = await work();
  return [result, performance.now() - start];
}

export async function runPdfBench(params: BenchParams): Promise<BenchFigures> {
  const lib = (globalThis as unknown as { PDFLib?: typeof PdfLib }).PDFLib;
  if (!lib) throw new Error("pdf-lib's browser bundle is not loaded");
  const photoPx = Math.ceil(((SLOT + 2 * BLEED) * params.dpi) / 25.4);
  const photos = Array.from({ length: params.perSheet }, (_, i) => syntheticPhoto(photoPx, i + 1));
  const [documents, buildMs] = await timed(async () => layoutDocuments(params, photoPx, photos));
  const options = { dpi: params.dpi, jpegQuality: params.jpegQuality, title: "Benchmark" };

  // Every raster once, to time the composition apart from drawing and JPEG encoding.
  const cache = new Map<string, EncodedRaster>();
  const [, encodeMs] = await timed(async () => {
    const encoder = cachingEncoder(rasterEncoder, cache);
    for (const document of documents) {
      for (const item of document.items) if (item.kind === "raster") await encoder.encode(item, params.dpi / 25.4, params.jpegQuality);
    }
  });
  const preEncoded = cachingEncoder(rasterEncoder, cache);

  const [, varnelComposeMs] = await timed(() => writePdf(documents, { ...options, encoder: preEncoded }));
  const [, pdfLibComposeMs] = await timed(() => writeWithPdfLib(lib, documents, params, preEncoded));
  const [varnelBytes, varnelMs] = await timed(() => writePdf(documents, options));
  const [pdfLibBytes, pdfLibMs] = await timed(() => writeWithPdfLib(lib, documents, params, rasterEncoder));
  for (const photo of photos) photo.width = photo.height = 1;

  return {
    photoPx,
    buildMs,
    encodeMs,
    varnel: { totalMs: varnelMs, composeMs: varnelComposeMs, bytes: varnelBytes.length, file: await dataUrl(varnelBytes) },
    pdfLib: { totalMs: pdfLibMs, composeMs: pdfLibComposeMs, bytes: pdfLibBytes.length, file: await dataUrl(pdfLibBytes) },
  };
}
