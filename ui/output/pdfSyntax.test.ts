import { describe, expect, it } from "vitest";
import { pdfColorOp, pdfDate, parsePdfColor, pdfMatrixOp, pdfName, pdfNumber, pdfPathOps, pdfString } from "./pdfSyntax";
import { winAnsiCode } from "./pdfWinAnsi";

describe("pdfNumber", () => {
  it.each([
    [2.5, "2.5"],
    [10, "10"],
    [0.00004, "0"],
    [-0.00004, "0"],
    [-0, "0"],
    [-1.23456, "-1.2346"],
    [72 / 25.4, "2.8346"],
    [612.0000000001, "612"],
    [NaN, "0"],
    [Infinity, "0"],
    [1e22, "10000000000000000000000"],
  ])("%s is written %s", (x, text) => {
    expect(pdfNumber(x)).toBe(text);
  });
});

describe("winAnsiCode", () => {
  it.each([
    ["A", 65],
    ["~", 126],
    ["\u00a0", 160],
    ["é", 233],
    ["ÿ", 255],
    ["€", 128],
    ["‚", 130],
    ["’", 146],
    ["—", 151],
    ["Ÿ", 159],
    ["\n", 63],
    ["\u007f", 63],
    ["\u0081", 63],
    ["漢", 63],
    ["😀", 63],
  ])("%j is byte %i", (character, code) => {
    expect(winAnsiCode(character)).toBe(code);
  });

  it("knows the 27 characters of the code page's 128..159 block", () => {
    const block = "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ";
    const codes = Array.from(block, winAnsiCode);
    expect(codes).toEqual([128, ...range(130, 140), 142, ...range(145, 156), 158, 159]);
  });
});

function range(from: number, to: number): number[] {
  return Array.from({ length: to - from + 1 }, (_, i) => from + i);
}

describe("pdfString", () => {
  it.each([
    ["(a)\\", "(\\(a\\)\\\\)"],
    ["café", "(caf\\351)"],
    ["€ 5", "(\\200 5)"],
    ["漢字", "(??)"],
    ["a\nb", "(a?b)"],
    ["", "()"],
  ])("%j is written %s", (text, literal) => {
    expect(pdfString(text)).toBe(literal);
  });
});

describe("pdfName", () => {
  it.each([
    ["CutContour", "/CutContour"],
    ["Cut Contour", "/Cut#20Contour"],
    ["a/b#(c)", "/a#2fb#23#28c#29"],
    ["Ré", "/R#e9"],
    ["Schnitt✂", "/Schnitt_"],
    ["x".repeat(130), "/" + "x".repeat(120)],
  ])("%j is written %s", (text, name) => {
    expect(pdfName(text)).toBe(name);
  });
});

it("writes dates in UTC", () => {
  expect(pdfDate(new Date(Date.UTC(2024, 0, 5, 7, 8, 9)))).toBe("D:20240105070809Z");
});

describe("parsePdfColor", () => {
  it.each([
    ["#ff0000", [1, 0, 0]],
    ["#F00", [1, 0, 0]],
    ["#0f08", [0, 1, 0]],
    ["#0000ff80", [0, 0, 1]],
    ["rgb(255, 0, 51)", [1, 0, 0.2]],
    ["RGBA(0,255,0,0.5)", [0, 1, 0]],
    ["white", [1, 1, 1]],
    ["Black", [0, 0, 0]],
    ["", null],
    ["transparent", null],
    ["none", null],
    ["#12345", null],
    ["#ggg", null],
    ["red", null],
    ["rgb(1.5, 2, 3)", null],
  ])("%j is %j", (text, rgb) => {
    expect(parsePdfColor(text)).toEqual(rgb);
  });

  it("paints a colour it does not understand black", () => {
    expect(pdfColorOp("transparent", true)).toBe("0 0 0 RG\n");
    expect(pdfColorOp("#3366cc", false)).toBe("0.2 0.4 0.8 rg\n");
  });
});

it("writes path and matrix operators one per line", () => {
  const ops = pdfPathOps([
    { t: "M", x: 1, y: 2 },
    { t: "L", x: 3.33333, y: 4 },
    { t: "C", x1: 5, y1: 6, x2: 7, y2: 8, x: 9, y: 10 },
    { t: "Z" },
  ]);
  expect(ops).toBe("1 2 m\n3.3333 4 l\n5 6 7 8 9 10 c\nh\n");
  expect(pdfMatrixOp([1, 0, 0, -1, 0.5, 792])).toBe("1 0 0 -1 0.5 792 cm\n");
});
