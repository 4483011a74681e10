// Test helpers that check PDF files with real readers: qpdf, poppler (pdfinfo, pdftoppm,
// pdfimages) and Ghostscript's separation device, each run on a file in a temporary folder.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

function run(command: string, args: string[], cwd?: string): Buffer {
  const result = spawnSync(command, args, { cwd, maxBuffer: 512 * 1024 * 1024 });
  if (result.error) throw new Error(`${command} could not run: ${result.error.message}`);
  if (result.status !== 0) {
    throw new Error(`${command} ${args.join(" ")} failed (${result.status}): ${result.stderr.toString()}${result.stdout.toString()}`);
  }
  return result.stdout;
}

/** A temporary folder for PDF files; `remove` deletes it with everything in it. */
export function pdfFolder(): { save(name: string, bytes: Uint8Array): string; remove(): void } {
  const dir = mkdtempSync(join(tmpdir(), "varnel-pdf-"));
  return {
    save(name, bytes) {
      const path = join(dir, name);
      writeFileSync(path, bytes);
      return path;
    },
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

/** qpdf's full check; throws with qpdf's words when it finds a fault or a warning. */
export function qpdfCheck(path: string): string {
  const out = run("qpdf", ["--check", path]).toString();
  if (!out.includes("No syntax or stream encoding errors found")) throw new Error(out);
  return out;
}

export interface PdfObject {
  value: unknown;
  /** A stream's dictionary and its data after the standard filters (absent for undecoded data). */
  stream?: { dict: Record<string, unknown>; data?: Buffer };
}

/** Every object of the file by number, as qpdf reads it, with flate streams decoded. */
export function qpdfObjects(path: string): Map<number, PdfObject> {
  const json = JSON.parse(
    run("qpdf", ["--json", "--json-key=qpdf", "--json-stream-data=inline", "--decode-level=generalized", path]).toString(),
  ) as { qpdf: [unknown, Record<string, { value?: unknown; stream?: { dict: Record<string, unknown>; data?: string } }>] };
  const objects = new Map<number, PdfObject>();
  for (const [key, entry] of Object.entries(json.qpdf[1])) {
    const number = Number(/^obj:(\d+) 0 R$/.exec(key)?.[1]);
    if (!number) continue;
    const stream = entry.stream && {
      dict: entry.stream.dict,
      data: entry.stream.data === undefined ? undefined : Buffer.from(entry.stream.data, "base64"),
    };
    objects.set(number, { value: entry.value, stream });
  }
  return objects;
}

/** The text of a content stream object. */
export function contentText(objects: Map<number, PdfObject>, number: number): string {
  const data = objects.get(number)?.stream?.data;
  if (!data) throw new Error(`object ${number} has no decoded stream`);
  return data.toString("latin1");
}

/** pdfinfo's field lines, with the size of every page ("612 x 792"). */
export function pdfInfo(path: string): { fields: Record<string, string>; pageSizes: string[] } {
  const out = run("pdfinfo", ["-f", "1", "-l", "9999", path]).toString();
  const fields: Record<string, string> = {};
  const pageSizes: string[] = [];
  for (const line of out.split("\n")) {
    const size = /^Page\s+\d+ size:\s+(\S+ x \S+) pts/.exec(line);
    if (size) pageSizes.push(size[1]);
    else {
      const field = /^([^:]+):\s*(.*)$/.exec(line);
      if (field) fields[field[1]] = field[2];
    }
  }
  return { fields, pageSizes };
}

export interface Pixmap {
  width: number;
  height: number;
  channels: number;
  data: Buffer;
  /** The samples of the pixel at (x, y). */
  at(x: number, y: number): number[];
}

/** A binary PGM (P5) or PPM (P6) picture with 8-bit samples. */
export function parsePnm(bytes: Buffer): Pixmap {
  const header = /^P([56])\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(bytes.subarray(0, 64).toString("latin1"));
  if (!header || header[4] !== "255") throw new Error("not an 8-bit binary PGM or PPM picture");
  const channels = header[1] === "5" ? 1 : 3;
  const width = Number(header[2]);
  const height = Number(header[3]);
  const data = bytes.subarray(header[0].length);
  return {
    width,
    height,
    channels,
    data,
    at(x, y) {
      const i = (Math.floor(y) * width + Math.floor(x)) * channels;
      return Array.from(data.subarray(i, i + channels));
    },
  };
}

/** One page rendered by pdftoppm as RGB. */
export function renderPage(path: string, page: number, dpi: number): Pixmap {
  return parsePnm(run("pdftoppm", ["-r", String(dpi), "-f", String(page), "-l", String(page), "-singlefile", path]));
}

/** One page rendered by pdftoppm as a JPEG file. */
export function renderPageJpeg(path: string, dpi: number): Buffer {
  return run("pdftoppm", ["-r", String(dpi), "-f", "1", "-l", "1", "-singlefile", "-jpeg", path]);
}

export interface ImageRow {
  page: number;
  type: string;
  width: number;
  height: number;
  color: string;
  enc: string;
  object: number;
}

/** pdfimages' list of every image drawn, page by page. */
export function imageList(path: string): ImageRow[] {
  const rows: ImageRow[] = [];
  for (const line of run("pdfimages", ["-list", path]).toString().split("\n").slice(2)) {
    const cells = line.trim().split(/\s+/);
    if (cells.length < 12) continue;
    rows.push({
      page: Number(cells[0]),
      type: cells[2],
      width: Number(cells[3]),
      height: Number(cells[4]),
      color: cells[5],
      enc: cells[8],
      object: Number(cells[10]),
    });
  }
  return rows;
}

/** The colour plates of one page from Ghostscript's separation device, by name ("Cyan", "CutContour"). 0 is full ink. */
export function separations(path: string, page: number, dpi: number): Map<string, Pixmap> {
  const dir = mkdtempSync(join(tmpdir(), "varnel-sep-"));
  try {
    run("gs", [
      "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", `-r${dpi}`,
      `-dFirstPage=${page}`, `-dLastPage=${page}`, "-sOutputFile=page.tif", path,
    ], dir);
    const plates = new Map<string, Pixmap>();
    for (const name of readdirSync(dir)) {
      const plate = /^page\((.+)\)\.tif$/.exec(name)?.[1];
      if (plate) plates.set(plate, parsePnm(run("tifftopnm", [name], dir)));
    }
    return plates;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}


/**
 * Follows startxref to the cross-reference table and checks that every entry is 20 bytes and
 * every object in use starts exactly at its recorded offset. Returns the free and used numbers.
 */
export function checkCrossReference(bytes: Uint8Array): { free: number[]; used: number[] } {
  const file = Buffer.from(bytes).toString("latin1");
  const start = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(file)?.[1]);
  const head = /^xref\n0 (\d+)\n/.exec(file.slice(start));
  if (!head) throw new Error("startxref does not point at a cross-reference table");
  const free: number[] = [];
  const used: number[] = [];
  const table = start + head[0].length;
  for (let n = 0; n < Number(head[1]); n++) {
    const entry = file.slice(table + n * 20, table + n * 20 + 20);
    const parts = /^(\d{10}) (\d{5}) ([fn]) \n$/.exec(entry);
    if (!parts) throw new Error(`entry ${n} is not 20 bytes of offset, generation and kind: ${JSON.stringify(entry)}`);
    if (parts[3] === "f") {
      free.push(n);
      continue;
    }
    if (!file.startsWith(`${n} 0 obj\n`, Number(parts[1]))) throw new Error(`object ${n} is not at offset ${parts[1]}`);
    used.push(n);
  }
  if (!file.startsWith("trailer\n", table + Number(head[1]) * 20)) throw new Error("no trailer after the table");
  return { free, used };
}
