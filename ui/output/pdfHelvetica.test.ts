// The width tables against the metric files of the Nimbus Sans fonts that Ghostscript
// installs, which share Helvetica's glyph widths.
import { readFileSync } from "node:fs";
import { expect, it } from "vitest";
import { helveticaGlyphWidth, helveticaTextWidth } from "./pdfHelvetica";

const AFM_DIR = "/usr/share/fonts/type1/urw-base35";

// The WinAnsi glyph names of codes 32..126 differ from the standard encoding's only at 39 and 96.
function afmWidths(file: string): Map<number, number> {
  const byCode = new Map<number, number>();
  const byName = new Map<string, number>();
  for (const line of readFileSync(`${AFM_DIR}/${file}`, "latin1").split("\n")) {
    const m = /^C (-?\d+) ; WX (\d+) ; N (\S+)/.exec(line);
    if (!m) continue;
    byName.set(m[3], Number(m[2]));
    if (Number(m[1]) >= 0) byCode.set(Number(m[1]), Number(m[2]));
  }
  byCode.set(39, byName.get("quotesingle")!);
  byCode.set(96, byName.get("grave")!);
  return byCode;
}

it.each([
  ["NimbusSans-Regular.afm", false],
  ["NimbusSans-Bold.afm", true],
])("every printable ASCII width matches %s", (file, bold) => {
  const widths = afmWidths(file);
  for (let code = 32; code <= 126; code++) expect([code, helveticaGlyphWidth(code, bold)]).toEqual([code, widths.get(code)]);
});

it("measures text in the size's unit, other characters at 556", () => {
  expect(helveticaTextWidth(" 0W", 10, false)).toBeCloseTo((278 + 556 + 944) / 100, 10);
  expect(helveticaTextWidth("ab", 1, true)).toBeCloseTo(1.167, 10);
  expect(helveticaTextWidth("é€漢", 2, false)).toBeCloseTo(3 * 1.112, 10);
  expect(helveticaTextWidth("", 12, false)).toBe(0);
});
