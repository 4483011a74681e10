import { expect, it } from "vitest";
import { boolOr, clampNumber, clampText, colourOr, isRecord } from "./normalise";

it.each([
  [5, 0, 0, 10, 5],
  [50, 0, 0, 10, 10],
  ["12.5mm", 0, 0, 100, 12.5],
  [" 7", 0, 0, 100, 7],
  ["x", 3, 0, 10, 3],
  [NaN, 3, 0, 10, 3],
  [Infinity, 3, 0, 10, 3],
  [null, 99, 0, 10, 99],
  [true, 1, 0, 10, 1],
])("clampNumber(%j, %s, %s, %s) → %s", (value, fallback, min, max, expected) => {
  expect(clampNumber(value, fallback, min, max)).toBe(expected);
});

it("reads texts, booleans, colours and records", () => {
  expect(clampText("abcdef", "", 3)).toBe("abc");
  expect(clampText(5, "none")).toBe("none");
  expect(boolOr("true", false)).toBe(false);
  expect(boolOr(true, false)).toBe(true);
  expect(colourOr("#aBc", null)).toBe("#aBc");
  expect(colourOr("#12", null)).toBeNull();
  expect(colourOr("#123456789", "#000")).toBe("#000");
  expect(colourOr("red", "#000")).toBe("#000");
  expect([isRecord({}), isRecord([]), isRecord(null), isRecord("x")]).toEqual([true, false, false, false]);
});
