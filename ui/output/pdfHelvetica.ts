// Glyph widths of the standard Type 1 fonts Helvetica and Helvetica-Bold, for measuring the
// text a PDF sets in them without embedding any font.
import { winAnsiCode } from "./pdfWinAnsi";

const FIRST_CODE = 32;
/** Codes outside the printable ASCII range are measured as an average glyph. */
const OTHER_WIDTH = 556;

// Thousandths of an em for the WinAnsi codes 32..126 (39 is the straight quote, 96 the grave).
// prettier-ignore
const REGULAR: readonly number[] = [
  278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
  556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
  1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
  667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
  333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
  556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,
];

// prettier-ignore
const BOLD: readonly number[] = [
  278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
  556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
  975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
  667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
  333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
  611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584,
];

/** The width of one WinAnsi code in thousandths of an em. */
export function helveticaGlyphWidth(code: number, bold: boolean): number {
  return (bold ? BOLD : REGULAR)[code - FIRST_CODE] ?? OTHER_WIDTH;
}

/** The width of the text set in Helvetica (or Helvetica-Bold) at `size`, in the size's unit. */
export function helveticaTextWidth(text: string, size: number, bold: boolean): number {
  let thousandths = 0;
  for (const character of text) thousandths += helveticaGlyphWidth(winAnsiCode(character), bold);
  return (thousandths / 1000) * size;
}
