// The PDF benchmark's page side: a layout of button sheets full of photos, written once with
// Varnel's writer and once through pdf-lib, in the same page and from the same display lists.
// pdf-lib is loaded by the runner as its browser bundle (the global PDFLib); it is used here only.
import type * as PdfLib from "pdf-lib";
import { ellipsePath } from "../../templates/shapes";
import type { AnyContext2D } from "../../output/canvas";
import type { PathOp } from "../../templates/path";
import type { DisplayItem, PageDocument, RasterItem } from "../../output/pageDocument";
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
  encodeMs: number;
  varnel: WriterFigures;
  pdfLib: WriterFigures;
}

const A4 = { width: 210, height: 297 };
const SLOT = 44;
const BLEED = 1;
const GAP = 3;
const COLUMNS = 4;
const CUT_LINE = { color: "#ff00ff", width: 0.25, spot: "CutContour" };

/** A photo-like picture: soft colour fields with grain, different for every seed. */
async function syntheticPhoto(size: number, seed: number): Promise<ImageBitmap> {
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
  return createImageBitmap(new ImageData(data, size, size));
}

/** Sheets of round buttons in a 4 × 6 grid, each slot a different photo with a cut line and a caption. */
function layoutDocuments(params: BenchParams, photos: ImageBitmap[]): PageDocument[] {
  const box = { x: -BLEED, y: -BLEED, w: SLOT + 2 * BLEED, h: SLOT + 2 * BLEED };
  const rows = Math.ceil(params.perSheet / COLUMNS);
  const left = (A4.width - COLUMNS * SLOT - (COLUMNS - 1) * GAP) / 2;
  const top = (A4.height - rows * SLOT - (rows - 1) * GAP) / 2;
  const clip = ellipsePath(SLOT / 2, SLOT / 2, SLOT / 2 + BLEED, SLOT / 2 + BLEED);
  const documents: PageDocument[] = [];
  for (let sheet = 0; sheet < params.sheets; sheet++) {
    const items: DisplayItem[] = [];
    for (let slot = 0; slot < params.perSheet; slot++) {
      const x = left + (slot % COLUMNS) * (SLOT + GAP);
      const y = top + Math.floor(slot / COLUMNS) * (SLOT + GAP);
      const photo = photos[(sheet * params.perSheet + slot) % photos.length];
      items.push({
        kind: "raster",
        key: `photo-${sheet}-${slot}`,
        matrix: [1, 0, 0, 1, x, y],
        box,
        clip,
        photo: true,
        maxPxPerMm: params.dpi / 25.4,
        draw: (ctx: AnyContext2D) => {
          ctx.imageSmoothingQuality = "high";
          ctx.drawImage(photo, box.x, box.y, box.w, box.h);
        },
      });
      items.push({ kind: "path", path: ellipsePath(x + SLOT / 2, y + SLOT / 2, SLOT / 2, SLOT / 2), stroke: CUT_LINE });
    }
    items.push({ kind: "text", x: A4.width / 2, y: A4.height - 4, text: `Order 1042 · sheet ${sheet + 1} of ${params.sheets}`, size: 3, color: "#333333", align: "center", bold: false });
    documents.push({ ...A4, items, title: "Benchmark" });
  }
  return documents;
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
  const photos = await Promise.all(Array.from({ length: params.perSheet }, (_, i) => syntheticPhoto(photoPx, i + 1)));
  const documents = layoutDocuments(params, photos);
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
  photos.forEach((photo) => photo.close());

  return {
    photoPx,
    encodeMs,
    varnel: { totalMs: varnelMs, composeMs: varnelComposeMs, bytes: varnelBytes.length, file: await dataUrl(varnelBytes) },
    pdfLib: { totalMs: pdfLibMs, composeMs: pdfLibComposeMs, bytes: pdfLibBytes.length, file: await dataUrl(pdfLibBytes) },
  };
}
