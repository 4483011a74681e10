// How values are spelt in PDF files and content streams: numbers, literal strings, names,
// dates, colours, path and matrix operators.
import type { Matrix } from "../templates/matrix";
import type { PathOp } from "../templates/path";
import { winAnsiCode } from "./pdfWinAnsi";

/** A number with at most 4 decimals, no trailing zeros and never an exponent; "0" for anything not finite. */
export function pdfNumber(x: number): string {
  if (!Number.isFinite(x)) return "0";
  // toFixed switches to exponent notation from 1e21 on, which PDF readers cannot read.
  const text = Math.abs(x) >= 1e21 ? BigInt(Math.round(x)).toString() : x.toFixed(4);
  const trimmed = text.includes(".") ? text.replace(/0+$/, "").replace(/\.$/, "") : text;
  return trimmed === "-0" ? "0" : trimmed;
}

/** A literal string of the text's WinAnsi bytes, with delimiters escaped and other bytes in octal. */
export function pdfString(text: string): string {
  let out = "(";
  for (const character of text) {
    const code = winAnsiCode(character);
    if (code === 40 || code === 41 || code === 92) out += "\\" + String.fromCharCode(code);
    else if (code < 32 || code > 126) out += "\\" + code.toString(8).padStart(3, "0");
    else out += String.fromCharCode(code);
  }
  return out + ")";
}

const NAME_DELIMITERS = new Set("#()<>[]{}/%");
const NAME_MAX_CHARACTERS = 120;

/** A name object: "/" and the text's first 120 characters, with delimiters and non-ASCII escaped. */
export function pdfName(text: string): string {
  let out = "/";
  for (const character of Array.from(text).slice(0, NAME_MAX_CHARACTERS)) {
    const code = character.codePointAt(0)!;
    if (code > 32 && code < 127 && !NAME_DELIMITERS.has(character)) out += character;
    else if (code < 256) out += "#" + code.toString(16).padStart(2, "0");
    else out += "_";
  }
  return out;
}

const two = (n: number) => String(n).padStart(2, "0");

/** A date in UTC: "D:YYYYMMDDHHmmSSZ". */
export function pdfDate(date: Date = new Date()): string {
  return (
    "D:" +
    String(date.getUTCFullYear()).padStart(4, "0") +
    two(date.getUTCMonth() + 1) +
    two(date.getUTCDate()) +
    two(date.getUTCHours()) +
    two(date.getUTCMinutes()) +
    two(date.getUTCSeconds()) +
    "Z"
  );
}

export type PdfRgb = [number, number, number];

const HEX = /^#([0-9a-f]+)$/;
const RGB_FUNCTION = /^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,[^)]*)?\)$/;

/** A colour text as red, green and blue fractions; null for no colour or one not understood. */
export function parsePdfColor(colour: string | null | undefined): PdfRgb | null {
  const text = (colour ?? "").trim().toLowerCase();
  if (text === "" || text === "transparent" || text === "none") return null;
  if (text === "white") return [1, 1, 1];
  if (text === "black") return [0, 0, 0];
  const hex = HEX.exec(text)?.[1];
  if (hex !== undefined) {
    let digits: string;
    if (hex.length === 3 || hex.length === 4) digits = Array.from(hex.slice(0, 3), (d) => d + d).join("");
    else if (hex.length === 6 || hex.length === 8) digits = hex.slice(0, 6);
    else return null;
    return [0, 2, 4].map((i) => parseInt(digits.slice(i, i + 2), 16) / 255) as PdfRgb;
  }
  const rgb = RGB_FUNCTION.exec(text);
  if (rgb) return [Number(rgb[1]) / 255, Number(rgb[2]) / 255, Number(rgb[3]) / 255];
  return null;
}

/** The operator that sets the stroke ("RG") or fill ("rg") colour; a colour not understood gives black. */
export function pdfColorOp(colour: string | null | undefined, stroke: boolean): string {
  const [r, g, b] = parsePdfColor(colour) ?? [0, 0, 0];
  return `${pdfNumber(r)} ${pdfNumber(g)} ${pdfNumber(b)} ${stroke ? "RG" : "rg"}\n`;
}

const point = (x: number, y: number) => `${pdfNumber(x)} ${pdfNumber(y)}`;

/** The path's construction operators, one per line. */
export function pdfPathOps(path: readonly PathOp[]): string {
  let out = "";
  for (const op of path) {
    if (op.t === "M") out += `${point(op.x, op.y)} m\n`;
    else if (op.t === "L") out += `${point(op.x, op.y)} l\n`;
    else if (op.t === "C") out += `${point(op.x1, op.y1)} ${point(op.x2, op.y2)} ${point(op.x, op.y)} c\n`;
    else out += "h\n";
  }
  return out;
}

/** The operator that concatenates the matrix to the current transformation. */
export function pdfMatrixOp(matrix: Matrix): string {
  return matrix.map(pdfNumber).join(" ") + " cm\n";
}
