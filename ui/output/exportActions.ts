// What the export dialog's Export button does for each format: render, save one file or a
// ZIP of several through the platform's save dialog, and tell the user how it went.
import { zipSync } from "fflate";
import { errorText, slugify } from "../app/helpers";
import { toast } from "../app/store";
import { getPlatform } from "../platform/platform";
import { fileExtension } from "../projects/fileNames";
import type { Project } from "../projects/project";
import type { CalibrationCorrection } from "./calibrationMatrix";
import { cutFiles, type CutFileType } from "./cutFiles";
import { ensureOutlines } from "./ensureOutlines";
import { layoutPageDocuments } from "./pageDocuments";
import { renderLayoutPdf, renderPagesToImages, type ProgressHandler } from "./printPipeline";
import { stickerPngs } from "./stickerPngs";

/** File name → contents. */
export type ExportFiles = Record<string, Uint8Array>;

/** The start of every exported file's name: the layout's name as a file-name part, or "varnel". */
export function exportBaseName(layoutName: string): string {
  return slugify(layoutName) || "varnel";
}

/**
 * Saves one file as it is, or several as a ZIP of stored entries, and confirms with a notice
 * naming `label` ("Sticker" → "Sticker exported" or "3 stickers exported"). Answers the chosen
 * path, or null when the user cancelled the save dialog.
 */
export async function saveExportFiles(files: ExportFiles, archiveName: string, label: string): Promise<string | null> {
  const names = Object.keys(files);
  if (names.length === 0) throw new Error("Nothing to export on those sheets.");
  const platform = getPlatform();
  let path: string | null;
  if (names.length === 1) {
    const [name] = names;
    const extension = fileExtension(name);
    path = await platform.saveFile(files[name], name, [{ name: extension.toUpperCase(), extensions: [extension] }]);
  } else {
    // Pictures and PDFs hardly compress; storing keeps big archives quick to write.
    const archive = zipSync(files, { level: 0 });
    path = await platform.saveFile(archive, archiveName, [{ name: "ZIP", extensions: ["zip"] }]);
  }
  if (path !== null) {
    const title = names.length === 1 ? `${label} exported` : `${names.length} ${label.toLowerCase()}s exported`;
    toast("success", title, path);
  }
  return path;
}

function wasCancelled(failure: unknown, signal?: AbortSignal): boolean {
  return Boolean(signal?.aborted) || (failure instanceof DOMException && failure.name === "AbortError");
}

/** Runs an export; a failure becomes the "Export failed" notice, a cancelled export stays quiet. */
async function runExport(work: () => Promise<string | null>, signal?: AbortSignal): Promise<string | null> {
  try {
    return await work();
  } catch (failure) {
    if (!wasCancelled(failure, signal)) toast("error", "Export failed", errorText(failure));
    return null;
  }
}

export interface SheetExportOptions {
  /** Sheet indexes from 0. */
  sheets: number[];
  /** Default: from the layout's name. */
  base?: string;
  onProgress?: ProgressHandler;
  signal?: AbortSignal;
}

export interface LayoutPdfExportOptions extends SheetExportOptions {
  dpi: number;
  cutLines: boolean;
  cutAs: "line" | "spot";
  calibration: CalibrationCorrection | null;
}

/** The chosen sheets as one PDF file. Answers the saved path, or null. */
export function exportLayoutPdf(project: Project, options: LayoutPdfExportOptions): Promise<string | null> {
  return runExport(async () => {
    const base = options.base ?? exportBaseName(project.name);
    const bytes = await renderLayoutPdf(project, {
      pages: options.sheets,
      dpi: options.dpi,
      cutLines: options.cutLines,
      cutAs: options.cutAs,
      calibration: options.calibration,
      onProgress: options.onProgress,
      signal: options.signal,
    });
    return saveExportFiles({ [`${base}.pdf`]: bytes }, `${base}.pdf`, "PDF");
  }, options.signal);
}

export interface SheetImagesExportOptions extends SheetExportOptions {
  dpi: number;
  cutLines: boolean;
  calibration: CalibrationCorrection | null;
  type: "png" | "jpeg";
}

const SHEET_JPEG_QUALITY = 0.93;

/** One picture per chosen sheet: a single file, or a ZIP named by sheet number. Answers the saved path, or null. */
export function exportSheetImages(project: Project, options: SheetImagesExportOptions): Promise<string | null> {
  return runExport(async () => {
    const base = options.base ?? exportBaseName(project.name);
    const traced = await ensureOutlines(project);
    // Each sheet once and only sheets that exist, so every picture knows its sheet number.
    const sheets = [...new Set(options.sheets)].filter((i) => Number.isInteger(i) && i >= 0 && i < traced.pages.length);
    const documents = layoutPageDocuments(traced, { pages: sheets, dpi: options.dpi, cutLines: options.cutLines, cutAs: "line" });
    const jpeg = options.type === "jpeg";
    const pictures = await renderPagesToImages(documents, options.dpi, {
      calibration: options.calibration,
      type: jpeg ? "image/jpeg" : "image/png",
      quality: SHEET_JPEG_QUALITY,
      onProgress: options.onProgress,
      signal: options.signal,
    });
    const extension = jpeg ? ".jpg" : ".png";
    const files: ExportFiles = {};
    for (const [i, picture] of pictures.entries()) {
      const name = pictures.length === 1 ? base + extension : `${base}-sheet-${sheets[i] + 1}${extension}`;
      files[name] = new Uint8Array(await picture.arrayBuffer());
    }
    return saveExportFiles(files, `${base}-sheets.zip`, "Image");
  }, options.signal);
}

export interface CutFilesExportOptions {
  sheets: number[];
  type: CutFileType;
  base?: string;
}

const CUTTER_SOFTWARE: Record<CutFileType, string> = {
  dxf: "Silhouette Studio",
  svg: "Cricut Design Space, Silhouette Studio or your laser software",
};

/** The cut outlines as SVG or DXF files. Answers the saved path, or null. */
export function exportCutFiles(project: Project, options: CutFilesExportOptions): Promise<string | null> {
  return runExport(async () => {
    const base = options.base ?? exportBaseName(project.name);
    const texts = await cutFiles(project, options.sheets, options.type, base);
    const encoder = new TextEncoder();
    const files = Object.fromEntries(Object.entries(texts).map(([name, text]) => [name, encoder.encode(text)]));
    const path = await saveExportFiles(files, `${base}-cut-files.zip`, "Cut file");
    if (path !== null) {
      toast("info", "Import at 100%", `Open it in ${CUTTER_SOFTWARE[options.type]} and check its size before cutting.`);
    }
    return path;
  });
}

export interface StickersExportOptions {
  sheets: number[];
  dpi: number;
  base?: string;
  onProgress?: ProgressHandler;
}

/** Every distinct sticker of the chosen sheets as its own PNG. Answers the saved path, or null. */
export function exportStickers(project: Project, options: StickersExportOptions): Promise<string | null> {
  return runExport(async () => {
    const base = options.base ?? exportBaseName(project.name);
    const files = await stickerPngs(project, options.sheets, options.dpi, options.onProgress);
    return saveExportFiles(files, `${base}-stickers.zip`, "Sticker");
  });
}
