// Windows code page 1252, the byte encoding of the PDF WinAnsiEncoding that the standard
// Helvetica fonts are set in.

const QUESTION_MARK = 63;

// The code page's own characters in 128..159 (five codes there are unassigned).
const HIGH_CODES: ReadonlyMap<number, number> = new Map([
  [0x20ac, 0x80], [0x201a, 0x82], [0x0192, 0x83], [0x201e, 0x84], [0x2026, 0x85], [0x2020, 0x86],
  [0x2021, 0x87], [0x02c6, 0x88], [0x2030, 0x89], [0x0160, 0x8a], [0x2039, 0x8b], [0x0152, 0x8c],
  [0x017d, 0x8e], [0x2018, 0x91], [0x2019, 0x92], [0x201c, 0x93], [0x201d, 0x94], [0x2022, 0x95],
  [0x2013, 0x96], [0x2014, 0x97], [0x02dc, 0x98], [0x2122, 0x99], [0x0161, 0x9a], [0x203a, 0x9b],
  [0x0153, 0x9c], [0x017e, 0x9e], [0x0178, 0x9f],
]);

/** The byte of one character (a code point); 63 ("?") for anything the code page lacks, controls included. */
export function winAnsiCode(character: string): number {
  const code = character.codePointAt(0);
  if (code === undefined) return QUESTION_MARK;
  if ((code >= 32 && code <= 126) || (code >= 160 && code <= 255)) return code;
  return HIGH_CODES.get(code) ?? QUESTION_MARK;
}

/** The WinAnsi bytes of every character of the text. */
export function winAnsiCodes(text: string): number[] {
  return Array.from(text, winAnsiCode);
}

/**
 * True when the PDF's standard fonts can set every character of the lines: each has a code
 * page byte of its own, or is "?" itself (the byte every other character falls back to).
 */
export function isWinAnsiText(lines: string | readonly string[]): boolean {
  for (const line of typeof lines === "string" ? [lines] : lines) {
    for (const character of line) {
      if (character !== "?" && winAnsiCode(character) === QUESTION_MARK) return false;
    }
  }
  return true;
}
