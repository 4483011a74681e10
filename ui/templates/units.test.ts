import fc from "fast-check";
import { describe, expect, it } from "vitest";
import {
  formatInchFraction,
  formatLength,
  formatLengthPretty,
  formatNumber,
  mmToPt,
  mmToUnit,
  parseLength,
  parseNumberTerm,
  unitDecimals,
  unitFactors,
  unitFromWord,
  type UnitCode,
} from "./units";

const UNITS: UnitCode[] = ["mm", "cm", "in", "pt"];

describe("formatNumber", () => {
  it.each([
    [2.5, 4, "2.5"],
    [3, 2, "3"],
    [-0.001, 2, "0"],
    [1.3125, 3, "1.313"],
    [-1.3125, 3, "-1.313"],
    [100, 0, "100"],
    [-0.4, 0, "0"],
    [1.2000001, 4, "1.2"],
    [1e21, 2, "1e+21"],
    [NaN, 2, "\u2014"],
    [Infinity, 2, "\u2014"],
  ])("(%s, %s) → %s", (value, decimals, text) => {
    expect(formatNumber(value, decimals)).toBe(text);
  });

  it("stays within half a unit of the last decimal and never ends in a zero or shows -0", () => {
    fc.assert(
      fc.property(fc.double({ min: -1e6, max: 1e6, noNaN: true }), fc.integer({ min: 0, max: 6 }), (value, decimals) => {
        const text = formatNumber(value, decimals);
        expect(Math.abs(Number(text) - value)).toBeLessThanOrEqual(0.5 * 10 ** -decimals * (1 + 1e-9) + 1e-9);
        expect(text).not.toMatch(/\.\d*0$|\.$|^-0$/);
      }),
    );
  });
});

describe("formatLength", () => {
  it.each([
    [38.1, "in", '1.5"'],
    [25.4, "in", '1"'],
    [12.7, "mm", "12.7 mm"],
    [12.7, "cm", "1.27 cm"],
    [12.7, "pt", "36 pt"],
    [0.0004, "mm", "0 mm"],
    [Infinity, "mm", "\u2014 mm"],
  ] as const)("%s mm in %s → %s", (mm, unit, text) => {
    expect(formatLength(mm, unit)).toBe(text);
  });

  it("takes other decimals and leaves the suffix out on request", () => {
    expect(formatLength(12.3456, "mm", { decimals: 1 })).toBe("12.3 mm");
    expect(formatLength(38.1, "in", { suffix: false })).toBe("1.5");
  });

  it("reads back through parseLength to the shown precision", () => {
    fc.assert(
      fc.property(fc.double({ min: -5000, max: 5000, noNaN: true }), fc.constantFrom(...UNITS), (mm, unit) => {
        const parsed = parseLength(formatLength(mm, unit), null);
        expect(parsed).not.toBeNull();
        const tolerance = 0.5 * 10 ** -unitDecimals[unit] * unitFactors[unit];
        expect(Math.abs(parsed! - mm)).toBeLessThanOrEqual(tolerance * (1 + 1e-9) + 1e-9);
      }),
    );
  });
});

describe("formatInchFraction and formatLengthPretty", () => {
  it.each([
    [1.5, "1\u00BD"],
    [2.1875, "2\u00B3\u2044\u2081\u2086"],
    [1.09375, "1 3/32"],
    [0.75, "\u00BE"],
    [-0.125, "-\u215B"],
    [0.15625, "5/32"],
    [0.03125, "\u00B9\u2044\u2083\u2082"],
    [2, "2"],
    [2.0004, "2"],
    [0.999999, "1"],
    [-1.5, "-1\u00BD"],
    [-0.0001, "0"],
    [2.002, null],
    [NaN, null],
  ])("%s in → %s", (inches, text) => {
    expect(formatInchFraction(inches)).toBe(text);
  });

  it.each([
    [31.75, "in", '1\u00BC"'],
    [41.3766, "in", '1.629"'],
    [27.78125, "in", '1 3/32"'],
    [1.3125 * 25.4, "in", '1\u2075\u2044\u2081\u2086"'],
    [1.629 * 25.4, "in", '1.629"'],
    [0.999999 * 25.4, "in", '1"'],
    [12.7, "mm", "12.7 mm"],
  ] as const)("%s mm in %s → %s", (mm, unit, text) => {
    expect(formatLengthPretty(mm, unit)).toBe(text);
  });
});

describe("unitFromWord", () => {
  it.each([
    ["mm", "mm"],
    [" Millimetres ", "mm"],
    ["MILLIMETER", "mm"],
    ["cms", "cm"],
    ["centimetre", "cm"],
    ["in", "in"],
    ["Inches", "in"],
    ['"', "in"],
    ["\u201D", "in"],
    ["''", "in"],
    ["\u2033", "in"],
    ["pts", "pt"],
    ["Points", "pt"],
    ["ft", null],
    ["inchess", null],
    ["", null],
  ])("%j → %s", (word, unit) => {
    expect(unitFromWord(word)).toBe(unit);
  });
});

describe("parseNumberTerm", () => {
  it.each([
    ["12", 12],
    ["1.5", 1.5],
    [".5", 0.5],
    ["5.", null],
    ["3e2", 300],
    ["1E-3", 0.001],
    ["1/4", 0.25],
    ["1.5 / 3", 0.5],
    ["1 1/2", 1.5],
    ["1-1/2", 1.5],
    ["2 - 1/2", 2.5],
    ["1/0", null],
    ["1 1/0", null],
    ["-5", null],
    ["+5", null],
    ["", null],
    ["abc", null],
  ])("%j → %s", (text, value) => {
    expect(parseNumberTerm(text)).toBe(value);
  });
});

describe("parseLength", () => {
  it.each([
    ["1 1/2", "in", 38.1],
    ["10mm + 1/4 in", "in", 16.35],
    ["3 - 1/8", "in", 73.025],
    ["-5 mm", "in", -5],
    ["5 - -2", "mm", 7],
    ["1,5 cm", "in", 15],
    ["3e2 mm", "in", 300],
    [".5", "mm", 0.5],
    ["10 - 2", "mm", 8],
    ["10mm-2mm", "in", 8],
    ["2-1/2 in", "mm", 63.5],
    ["5 centimetres + 1", "mm", 51],
    ["1e-3 mm", "in", 0.001],
    ["1,000 mm", "in", 1],
    ['2"', "mm", 50.8],
    ["2''", "mm", 50.8],
    ["72pt", "mm", 25.4],
    ["+3 cm", "mm", 30],
    ["5", "cm", 50],
  ] as const)("%j (default %s) → %s mm", (text, unit, mm) => {
    expect(parseLength(text, unit)).toBeCloseTo(mm, 9);
  });

  it.each([
    ["2 ft", "in"],
    ["5 -", "in"],
    ["5.", "mm"],
    ["10-2", "mm"],
    ["5 centimetre + 1", "mm"],
    ["", "mm"],
    ["   ", "mm"],
    ["1/0 in", "mm"],
    ["1e400 mm", "mm"],
    ["5 ins", "mm"],
    ["mm", "mm"],
  ] as const)("%j (default %s) → null", (text, unit) => {
    expect(parseLength(text, unit)).toBeNull();
  });

  it("needs a unit on every term when there is no default", () => {
    expect(parseLength("5")).toBeNull();
    expect(parseLength("5 mm + 1")).toBeNull();
    expect(parseLength("5 mm + 1 cm")).toBe(15);
  });
});

describe("conversions", () => {
  it("use the unit factors", () => {
    expect(mmToUnit(25.4, "in")).toBe(1);
    expect(mmToUnit(25.4, "pt")).toBeCloseTo(72, 12);
    expect(mmToPt(25.4)).toBe(72);
  });
});
