import { describe, expect, it } from "vitest";
import {
  calibrationSummary,
  calibrationTargets,
  checkCalibration,
  makeCalibrationProfile,
  measurementsFromCorrection,
  nudgedCorrection,
  solveCalibration,
} from "./calibration";

const LETTER = { w: 215.9, h: 279.4 };
const none = { scaleX: 1, scaleY: 1, offsetX: 0, offsetY: 0 };

describe("solveCalibration", () => {
  it("gives no correction for a sheet that measures as expected", () => {
    const solved = solveCalibration(210, 297, calibrationTargets(210, 297));
    expect(solved).toEqual(none);
    expect(calibrationTargets(210, 297)).toEqual({ lenX: 170, lenY: 257, edgeX: 20, edgeY: 20 });
  });

  it("derives scale from the line lengths and offset from the edges", () => {
    const solved = solveCalibration(LETTER.w, LETTER.h, { lenX: 176.8, lenY: 239.4, edgeX: 21, edgeY: 19.5 });
    expect(solved.scaleX).toBeCloseTo(176.8 / 175.9, 12);
    expect(solved.scaleY).toBeCloseTo(1, 12);
    expect(solved.offsetX).toBeCloseTo(21 - 20 * (176.8 / 175.9), 12);
    expect(solved.offsetY).toBeCloseTo(-0.5, 12);
  });

  it("solves the measurements rebuilt from a correction back to it", () => {
    const correction = { scaleX: 1.0123, scaleY: 0.9871, offsetX: 1.7, offsetY: -2.35 };
    const solved = solveCalibration(LETTER.w, LETTER.h, measurementsFromCorrection(LETTER.w, LETTER.h, correction));
    for (const key of ["scaleX", "scaleY", "offsetX", "offsetY"] as const) {
      expect(solved[key]).toBeCloseTo(correction[key], 10);
    }
  });

  it("applies nudges as a scale factor and an added offset", () => {
    const base = { scaleX: 1.01, scaleY: 0.99, offsetX: 1, offsetY: -1 };
    const nudged = nudgedCorrection(base, { ox: 0.1, oy: -0.2, sx: 0.001, sy: -0.0005 });
    expect(nudged.scaleX).toBeCloseTo(1.01 * 1.001, 12);
    expect(nudged.scaleY).toBeCloseTo(0.99 * 0.9995, 12);
    expect(nudged.offsetX).toBeCloseTo(1.1, 12);
    expect(nudged.offsetY).toBeCloseTo(-1.2, 12);
  });
});

describe("checkCalibration", () => {
  const fitToPage = (pct: string) =>
    `The measured lengths differ from the expected lengths by ${pct}%. Usually that means the sheet was printed with "Fit to page" turned on, or a value was typed in the wrong unit.`;
  const highScale = (pct: string) =>
    `Scale error is ${pct}%, which is higher than usual. Check the line lengths once more.`;
  const bigOffset = (mm: string) =>
    `Offset of ${mm} mm is very large. Measure from the paper edge to the line, not to the crosshair circle.`;

  it.each([
    ["a small drift", { ...none, scaleX: 1.01, offsetX: 1.5 }, []],
    ["scale 1.10", { ...none, scaleX: 1.1 }, [fitToPage("10.0")]],
    ["scale 0.90 on Y", { ...none, scaleY: 0.9 }, [fitToPage("10.0")]],
    ["scale 1.03", { ...none, scaleX: 1.03 }, [highScale("3.00")]],
    ["scale exactly 2.5% off", { ...none, scaleX: 1.025 }, []],
    ["offset of 12 mm", { ...none, offsetY: -12 }, []],
    ["offset of 12.1 mm", { ...none, offsetY: -12.1 }, [bigOffset("12.1")]],
    ["both at once", { ...none, scaleX: 1.03, offsetX: 15 }, [highScale("3.00"), bigOffset("15.0")]],
  ])("%s", (_label, correction, expected) => {
    expect(checkCalibration(correction)).toEqual(expected);
  });
});

describe("calibration profiles", () => {
  it("fills the defaults and names the profile after the paper", () => {
    const profile = makeCalibrationProfile({ paperW: 210, paperH: 297 }, 1000);
    expect(profile).toMatchObject({
      name: "Calibration A4",
      printer: "",
      ...none,
      margins: null,
      notes: "",
      createdAt: 1000,
      updatedAt: 1000,
    });
    expect(profile.id).toMatch(/^cal_[a-z0-9]{9}$/);
  });

  it("keeps the id and creation time of a re-measured profile and stamps it anew", () => {
    const old = makeCalibrationProfile({ paperW: 210, paperH: 297, scaleX: 1.01 }, 1000);
    const again = makeCalibrationProfile({ ...old, updatedAt: 5 }, 2000);
    expect(again).toEqual({ ...old, updatedAt: 2000 });
  });

  it.each([
    [{ scaleX: 1.005, scaleY: 0.9975, offsetX: 1.2, offsetY: -0.8 }, "Scale X +0.50%, Y -0.25% · Offset X +1.20 mm, Y -0.80 mm"],
    [none, "Scale X +0.00%, Y +0.00% · Offset X +0.00 mm, Y +0.00 mm"],
  ])("summarises %o", (correction, text) => {
    expect(calibrationSummary(correction)).toBe(text);
  });
});
