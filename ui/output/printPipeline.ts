// From layouts to the printer and to PDF: sheets rendered as pictures (raster printing
// through the spooler) or written as one PDF (print systems that take PDF), at exact size.
import { useAppStore } from "../app/store";
import { getPlatform, type PrintOptionsDto } from "../platform/platform";
import { releaseFullImages } from "../projects/photoLibrary";
import type { Project } from "../projects/project";
import { paperMediaName } from "../templates/paper";
import type { CalibrationCorrection } from "./calibrationMatrix";
import { canvasToBlob, releaseCanvas } from "./canvas";
import { ensureOutlines } from "./ensureOutlines";
import type { PageDocument } from "./pageDocument";
import { layoutPageDocuments, type PageContext } from "./pageDocuments";
import { writePdf } from "./pdf";
import { renderPageToCanvas } from "./renderer";

export type ProgressHandler = (done: number, total: number) => void;

export interface PrintRequest {
  /** The printer's name as the host lists it. */
  printer: string;
  copies: number;
  jobName: string;
  calibration: CalibrationCorrection | null;
  /** "Option=value" words for print systems with named options. */
  extraOptions?: string[];
  /** Resolution of print rasters; absent: the printer's saved one, else the layout's. */
  rasterDpi?: number;
  /** Sheet indexes; absent means every sheet. */
  pages?: number[];
  /** Absent: the layout's own setting. */
  cutLines?: boolean;
  context?: PageContext;
  onProgress?: ProgressHandler;
  signal?: AbortSignal;
}

export interface PrintQuality {
  dpi: number;
  jpegQuality: number;
}

const MIN_COPIES = 1;
const MAX_COPIES = 999;
const MIN_RASTER_DPI = 150;
const MAX_RASTER_DPI = 600;

function copiesToSend(copies: number): number {
  const whole = Math.round(copies);
  return Number.isFinite(whole) ? Math.min(MAX_COPIES, Math.max(MIN_COPIES, whole)) : MIN_COPIES;
}

/** Whether this system prints sheets as pictures (the spooler) rather than as a PDF. */
function printsRasters(): boolean {
  return getPlatform().printBackend === "gdi";
}

/**
 * The resolution print rasters are rendered at: the one asked for, else the printer's saved
 * one, else the layout's, kept within what printers take.
 */
function rasterResolution(request: PrintRequest, layoutDpi: number): number {
  const saved = useAppStore.getState().settings.printerPrefs[request.printer]?.rasterDpi;
  const chosen = request.rasterDpi ?? saved;
  if (chosen !== undefined && Number.isFinite(chosen) && chosen > 0) return chosen;
  return Math.min(MAX_RASTER_DPI, Math.max(MIN_RASTER_DPI, layoutDpi));
}

function printOptions(first: PageDocument, request: PrintRequest): PrintOptionsDto {
  return {
    printer: request.printer,
    copies: copiesToSend(request.copies),
    jobName: request.jobName,
    paperWMm: first.width,
    paperHMm: first.height,
    media: paperMediaName(first.width, first.height),
    extraOptions: request.extraOptions ?? [],
  };
}

export interface RenderImagesOptions {
  calibration?: CalibrationCorrection | null;
  signal?: AbortSignal;
  /** "image/png" (default) or "image/jpeg". */
  type?: string;
  quality?: number;
  onProgress?: ProgressHandler;
}

/** One picture per sheet, rendered one at a time so memory holds a single sheet raster. */
export async function renderPagesToImages(
  documents: readonly PageDocument[],
  dpi: number,
  options: RenderImagesOptions = {},
): Promise<Blob[]> {
  const pictures: Blob[] = [];
  try {
    for (const document of documents) {
      const canvas = await renderPageToCanvas(document, dpi, { calibration: options.calibration ?? null, signal: options.signal });
      try {
        pictures.push(await canvasToBlob(canvas, options.type ?? "image/png", options.quality));
      } finally {
        releaseCanvas(canvas);
      }
      options.onProgress?.(pictures.length, documents.length);
    }
    return pictures;
  } finally {
    releaseFullImages();
  }
}

function jobIdText(answer: unknown): string | null {
  if (typeof answer === "string") return answer;
  if (typeof answer === "number" && Number.isFinite(answer)) return String(answer);
  return null;
}

/** Prints the sheets as one job; all are taken to have the first sheet's size. Answers the host's job id. */
export async function printPages(
  documents: readonly PageDocument[],
  request: PrintRequest,
  quality: PrintQuality,
): Promise<string | null> {
  if (documents.length === 0) throw new Error("Nothing to print.");
  const options = printOptions(documents[0], request);
  const platform = getPlatform();
  if (printsRasters()) {
    const resolution = rasterResolution(request, quality.dpi);
    const pictures = await renderPagesToImages(documents, resolution, {
      calibration: request.calibration,
      onProgress: request.onProgress,
      signal: request.signal,
    });
    return jobIdText(await platform.printRaster(pictures, resolution, options));
  }
  let pdf: Uint8Array;
  try {
    pdf = await writePdf(documents, {
      dpi: quality.dpi,
      jpegQuality: quality.jpegQuality,
      calibration: request.calibration,
      title: request.jobName,
      onProgress: request.onProgress,
      signal: request.signal,
    });
  } finally {
    releaseFullImages();
  }
  return jobIdText(await platform.printPdf(pdf, options));
}

/** Prints the layout's selected sheets; cut lines print as lines, never as a spot colour. */
export async function printLayout(project: Project, request: PrintRequest): Promise<string | null> {
  const quality = { dpi: project.output.dpi, jpegQuality: project.output.jpegQuality };
  let documents: PageDocument[];
  try {
    const traced = await ensureOutlines(project);
    documents = layoutPageDocuments(traced, {
      pages: request.pages,
      cutLines: request.cutLines ?? traced.output.cutLines,
      cutAs: "line",
      // Photos are fetched for the resolution the sheets are drawn at.
      dpi: printsRasters() ? rasterResolution(request, quality.dpi) : quality.dpi,
      context: request.context,
    });
  } catch (failure) {
    releaseFullImages();
    throw failure;
  }
  return printPages(documents, request, quality);
}

export interface LayoutPdfOptions {
  pages?: number[];
  dpi?: number;
  jpegQuality?: number;
  cutLines?: boolean;
  cutAs?: "line" | "spot";
  calibration?: CalibrationCorrection | null;
  context?: PageContext;
  onProgress?: ProgressHandler;
  signal?: AbortSignal;
}

/** The layout's selected sheets as the bytes of one PDF file. */
export async function renderLayoutPdf(project: Project, options: LayoutPdfOptions = {}): Promise<Uint8Array> {
  try {
    const traced = await ensureOutlines(project);
    const dpi = options.dpi ?? traced.output.dpi;
    const documents = layoutPageDocuments(traced, {
      pages: options.pages,
      cutLines: options.cutLines,
      cutAs: options.cutAs,
      dpi,
      context: options.context,
    });
    return await writePdf(documents, {
      dpi,
      jpegQuality: options.jpegQuality ?? traced.output.jpegQuality,
      calibration: options.calibration ?? null,
      title: traced.name,
      onProgress: options.onProgress,
      signal: options.signal,
    });
  } finally {
    releaseFullImages();
  }
}
