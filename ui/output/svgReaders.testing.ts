// Test helpers that read SVG files with real readers: xmllint for well-formed XML, and
// rsvg-convert (through netpbm's pngtopnm) for the rendered picture.
import { execFileSync } from "node:child_process";
import { parsePnm, type Pixmap } from "./pdfReaders.testing";

function run(command: string, args: string[], input?: Uint8Array | string): Buffer {
  // Throws with the reader's own words on a failure.
  return execFileSync(command, args, { input, maxBuffer: 512 * 1024 * 1024, stdio: ["pipe", "pipe", "pipe"] });
}

/** xmllint's parse of the file; throws when it is not well-formed XML. */
export function xmllintCheck(path: string): void {
  run("xmllint", ["--noout", path]);
}

/** The SVG file rendered by librsvg at a resolution in pixels per millimetre, on white. */
export function renderSvg(path: string, pxPerMm: number): Pixmap {
  const dpi = String(pxPerMm * 25.4);
  const png = run("rsvg-convert", ["--dpi-x", dpi, "--dpi-y", dpi, "--background-color", "white", "--format", "png", path]);
  return parsePnm(run("pngtopnm", [], png));
}

/** A PNG of one flat colour, as librsvg draws it. */
export function flatPng(width: number, height: number, color: string): Buffer {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}"><rect width="${width}" height="${height}" fill="${color}"/></svg>`;
  return run("rsvg-convert", ["--format", "png"], svg);
}
