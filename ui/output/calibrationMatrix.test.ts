import { describe, expect, it } from "vitest";
import { calibrationMatrix } from "./calibrationMatrix";
import { identityMatrix } from "../templates/matrix";

describe("calibrationMatrix", () => {
  it("draws through the inverse of the measured correction", () => {
    const m = calibrationMatrix({ scaleX: 1.01, scaleY: 0.98, offsetX: 1.5, offsetY: -2 });
    // A point drawn at the matrix's answer lands, after the printer's own error, where it was laid out.
    const [a, , , d, e, f] = m;
    const x = 100 * a + e;
    const y = 50 * d + f;
    expect(1.01 * x + 1.5).toBeCloseTo(100, 9);
    expect(0.98 * y - 2).toBeCloseTo(50, 9);
  });

  it.each([
    { scaleX: 0, scaleY: 1, offsetX: 0, offsetY: 0 },
    { scaleX: 1, scaleY: -1, offsetX: 0, offsetY: 0 },
    { scaleX: Number.NaN, scaleY: 1, offsetX: 3, offsetY: 0 },
    { scaleX: Number.POSITIVE_INFINITY, scaleY: 1, offsetX: 0, offsetY: 0 },
    { scaleX: 1, scaleY: 1, offsetX: Number.NaN, offsetY: 0 },
  ])("treats a damaged profile as no correction: %o", (correction) => {
    expect(calibrationMatrix(correction)).toEqual(identityMatrix);
  });

  it("is the identity without a correction", () => {
    expect(calibrationMatrix(null)).toEqual(identityMatrix);
  });
});
