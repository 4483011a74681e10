// Page documents written as a PDF file: one page per document at its exact size, vector paths,
// Helvetica text, each raster picture stored once however often it is drawn, cut lines
// optionally in a spot colour with overprint, and an optional printer calibration.
import { calibrationMatrix, type CalibrationCorrection } from "./calibrationMatrix";
import { yieldToEventLoop } from "./canvas";
import type { DisplayItem, PageDocument, PathItem, RasterItem, TextItem } from "./pageDocument";
import { helveticaTextWidth } from "./pdfHelvetica";
import { rasterEncoder, type EncodedRaster, type RasterEncoder } from "./pdfRaster";
import { pdfColorOp, pdfDate, pdfMatrixOp, pdfName, pdfNumber, pdfPathOps, pdfString } from "./pdfSyntax";
import { deflatePdfStream, PdfWriter } from "./pdfWriter";

export interface PdfOptions {
  /** Resolution of rasterised items. */
  dpi: number;
  /** 0..1, for photos. */
  jpegQuality: number;
  calibration?: CalibrationCorrection | null;
  /** Default "Varnel print". */
  title?: string;
  onProgress?: (done: number, total: number) => void;
  signal?: AbortSignal;
  /** Turns raster items into pixels; the canvas encoder unless the caller already holds pixel data. */
  encoder?: RasterEncoder;
}

const POINTS_PER_MM = 72 / 25.4;
const DEFAULT_TITLE = "Varnel print";
const utf8 = new TextEncoder();

function cancelled(): DOMException {
  return new DOMException("Export cancelled", "AbortError");
}

const ref = (number: number) => `${number} 0 R`;

interface PageResources {
  images: Map<string, number>;
  colourSpaces: Map<string, number>;
}

// What the file shares between its pages: fonts, spot colours and pictures.
class PdfFile {
  readonly writer = new PdfWriter();
  readonly catalog = this.writer.alloc();
  readonly pageTree = this.writer.alloc();
  readonly info = this.writer.alloc();
  readonly regularFont = this.writer.alloc();
  readonly boldFont = this.writer.alloc();
  private readonly spots = new Map<string, { name: string; number: number }>();
  private overprint = 0;
  private readonly images = new Map<string, { name: string; number: number }>();

  constructor(
    private readonly pxPerMm: number,
    private readonly options: PdfOptions,
  ) {
    const font = (base: string) => `<< /Type /Font /Subtype /Type1 /BaseFont /${base} /Encoding /WinAnsiEncoding >>`;
    this.writer.writeObject(this.regularFont, font("Helvetica"));
    this.writer.writeObject(this.boldFont, font("Helvetica-Bold"));
  }

  get overprintState(): number {
    return this.overprint;
  }

  /** The separation colour space of a spot name, written on its first use. */
  spotColour(spot: string): { name: string; number: number } {
    let entry = this.spots.get(spot);
    if (!entry) {
      entry = { name: `CS${this.spots.size + 1}`, number: this.writer.alloc() };
      // Tint 1 shows as full magenta wherever the separation is not printed on its own plate.
      this.writer.writeObject(
        entry.number,
        `[/Separation ${pdfName(spot)} /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>]`,
      );
      this.spots.set(spot, entry);
      if (this.overprint === 0) {
        this.overprint = this.writer.alloc();
        this.writer.writeObject(this.overprint, "<< /Type /ExtGState /OP true /op true /OPM 1 >>");
      }
    }
    return entry;
  }

  /** The image object of a raster item, encoded on the first use of its key. */
  async image(item: RasterItem): Promise<{ name: string; number: number }> {
    const known = this.images.get(item.key);
    if (known) return known;
    const encoded = await (this.options.encoder ?? rasterEncoder).encode(item, this.pxPerMm, this.options.jpegQuality);
    const entry = { name: `Im${this.images.size + 1}`, number: this.writer.alloc() };
    this.writeImage(entry.number, encoded);
    this.images.set(item.key, entry);
    await yieldToEventLoop();
    return entry;
  }

  private writeImage(number: number, encoded: EncodedRaster): void {
    const head = `<< /Type /XObject /Subtype /Image /Width ${encoded.w} /Height ${encoded.h}`;
    if ("jpeg" in encoded) {
      this.writer.writeObject(number, `${head} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>`, encoded.jpeg);
      return;
    }
    let softMask = "";
    if (encoded.alpha) {
      const mask = this.writer.alloc();
      this.writer.writeObject(
        mask,
        `${head} /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>`,
        deflatePdfStream(encoded.alpha),
      );
      softMask = ` /SMask ${ref(mask)}`;
    }
    this.writer.writeObject(
      number,
      `${head} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode${softMask} >>`,
      deflatePdfStream(encoded.rgb),
    );
  }
}

function pathContent(item: PathItem, file: PdfFile, resources: PageResources): string {
  const { fill, stroke } = item;
  if (!fill && !stroke) return "";
  let out = "q\n";
  if (item.matrix) out += pdfMatrixOp(item.matrix);
  if (fill) out += pdfColorOp(fill, false);
  if (stroke) {
    if (stroke.spot) {
      const spot = file.spotColour(stroke.spot);
      resources.colourSpaces.set(spot.name, spot.number);
      out += `/GSop gs\n/${spot.name} CS\n1 SCN\n`;
    } else {
      out += pdfColorOp(stroke.color, true);
    }
    out += `${pdfNumber(stroke.width)} w\n[${(stroke.dash ?? []).map(pdfNumber).join(" ")}] 0 d\n`;
  }
  out += pdfPathOps(item.path);
  out += (fill && stroke ? "B" : fill ? "f" : "S") + "\nQ\n";
  return out;
}

function textContent(item: TextItem): string {
  const width = helveticaTextWidth(item.text, item.size, item.bold);
  const shift = item.align === "center" ? -width / 2 : item.align === "right" ? -width : 0;
  const r = ((item.rotation ?? 0) * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  const x = item.x + shift * cos;
  const y = item.y + shift * sin;
  // The text matrix turns glyphs upright again under the page's y flip.
  const tm = [cos, sin, sin, -cos, x, y].map(pdfNumber).join(" ");
  const font = item.bold ? "/F2" : "/F1";
  return `q\n${pdfColorOp(item.color, false)}BT\n${font} ${pdfNumber(item.size)} Tf\n${tm} Tm\n${pdfString(item.text)} Tj\nET\nQ\n`;
}

async function rasterContent(item: RasterItem, file: PdfFile, resources: PageResources): Promise<string> {
  const image = await file.image(item);
  resources.images.set(image.name, image.number);
  const { x, y, w, h } = item.box;
  let out = "q\n" + pdfMatrixOp(item.matrix);
  if (item.clip && item.clip.length > 0) out += pdfPathOps(item.clip) + "W n\n";
  // The image's unit square onto the box, first pixel row at the top.
  out += pdfMatrixOp([w, 0, 0, -h, x, y + h]);
  return out + `/${image.name} Do\nQ\n`;
}

function pageDictionary(file: PdfFile, widthPt: number, heightPt: number, resources: PageResources, contents: number) {
  let dict =
    `<< /Type /Page /Parent ${ref(file.pageTree)} /MediaBox [0 0 ${pdfNumber(widthPt)} ${pdfNumber(heightPt)}]` +
    ` /Resources << /Font << /F1 ${ref(file.regularFont)} /F2 ${ref(file.boldFont)} >>`;
  const entries = (map: Map<string, number>) => [...map].map(([name, number]) => `/${name} ${ref(number)}`).join(" ");
  if (resources.images.size > 0) dict += ` /XObject << ${entries(resources.images)} >>`;
  if (resources.colourSpaces.size > 0) {
    dict += ` /ColorSpace << ${entries(resources.colourSpaces)} >> /ExtGState << /GSop ${ref(file.overprintState)} >>`;
  }
  return dict + ` /ProcSet [/PDF /Text /ImageB /ImageC] >> /Contents ${ref(contents)} >>`;
}

/** The documents as the bytes of a PDF file, one page each. */
export async function writePdf(documents: readonly PageDocument[], options: PdfOptions): Promise<Uint8Array> {
  const file = new PdfFile(options.dpi / 25.4, options);
  const writer = file.writer;
  const countRasters = (items: readonly DisplayItem[]) => items.filter((item) => item.kind === "raster").length;
  const total = documents.reduce((sum, document) => sum + countRasters(document.items), 0);
  let done = 0;
  const pages: number[] = [];

  for (const document of documents) {
    const widthPt = document.width * POINTS_PER_MM;
    const heightPt = document.height * POINTS_PER_MM;
    const resources: PageResources = { images: new Map(), colourSpaces: new Map() };
    // User space becomes millimetres with y pointing down from the top left.
    let content = `q\n${pdfNumber(POINTS_PER_MM)} 0 0 ${pdfNumber(-POINTS_PER_MM)} 0 ${pdfNumber(heightPt)} cm\n`;
    if (document.background) {
      content += `q\n${pdfColorOp(document.background, false)}0 0 ${pdfNumber(document.width)} ${pdfNumber(document.height)} re f\nQ\n`;
    }
    if (options.calibration) content += pdfMatrixOp(calibrationMatrix(options.calibration));
    for (const item of document.items) {
      if (options.signal?.aborted) throw cancelled();
      if (item.kind === "path") content += pathContent(item, file, resources);
      else if (item.kind === "text") content += textContent(item);
      else {
        content += await rasterContent(item, file, resources);
        options.onProgress?.(++done, total);
      }
    }
    content += "Q\n";
    const contents = writer.alloc();
    writer.writeObject(contents, "<< /Filter /FlateDecode >>", deflatePdfStream(utf8.encode(content)));
    const page = writer.alloc();
    writer.writeObject(page, pageDictionary(file, widthPt, heightPt, resources, contents));
    pages.push(page);
  }

  writer.writeObject(file.pageTree, `<< /Type /Pages /Kids [${pages.map(ref).join(" ")}] /Count ${pages.length} >>`);
  writer.writeObject(file.catalog, `<< /Type /Catalog /Pages ${ref(file.pageTree)} /ViewerPreferences << /PrintScaling /None >> >>`);
  writer.writeObject(
    file.info,
    `<< /Producer (Varnel) /Creator (Varnel) /Title ${pdfString(options.title ?? DEFAULT_TITLE)} /CreationDate (${pdfDate()}) >>`,
  );
  return writer.finish(file.catalog, file.info);
}
