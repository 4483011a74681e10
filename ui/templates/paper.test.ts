import { expect, it } from "vitest";
import { matchPaper, matchPaperByAspect, paperById, paperMediaName, paperName, paperSizes } from "./paper";

it("lists ten papers in order, keyed by id", () => {
  expect(paperSizes.map((p) => p.id)).toEqual(["letter", "legal", "tabloid", "a5", "a4", "a3", "superb", "4x6", "5x7", "8x10"]);
  expect(paperById.superb).toMatchObject({ name: 'Super B / A3+ (13×19")', media: "Custom.13x19in", region: "other" });
  expect(paperById.superb.dmPaper).toBeUndefined();
  expect(paperById.a4.dmPaper).toBe(9);
});

it.each([
  [210.5, 297.4, undefined, "a4", false],
  [297, 210, undefined, "a4", true],
  [152.4, 101.6, undefined, "4x6", true],
  [212, 297, undefined, null, null],
  [211, 297, 0.6, null, null],
])("matchPaper(%s, %s, %s)", (w, h, tolerance, id, landscape) => {
  const match = matchPaper(w, h, tolerance);
  expect(match ? [match.paper.id, match.landscape] : [null, null]).toEqual([id, landscape]);
});

it.each([
  [105, 148.5, "a4", false], // A6 has A4's proportions
  [420, 297, "a3", true], // the nearest proportion wins over A5 and A4 within the tolerance
  [148, 210, "a5", false],
  [100, 100, null, null],
])("matchPaperByAspect(%s, %s)", (w, h, id, landscape) => {
  const match = matchPaperByAspect(w, h);
  expect(match ? [match.paper.id, match.landscape] : [null, null]).toEqual([id, landscape]);
});

it.each([
  [210.5, 297, "A4"],
  [279.4, 215.9, "US Letter (landscape)"],
  [210.7, 297, 'Custom 8.30×11.69" (210.7×297.0 mm)'],
  [100, 150, 'Custom 3.94×5.91" (100.0×150.0 mm)'],
])("paperName(%s, %s) = %s", (w, h, name) => {
  expect(paperName(w, h)).toBe(name);
});

it.each([
  [101.6, 152.4, "4x6"],
  [152.4, 101.6, "4x6"],
  [210, 297, "A4"],
  [330.2, 482.6, "Custom.330.20x482.60mm"],
  [150, 100, "Custom.100.00x150.00mm"],
])("paperMediaName(%s, %s) = %s", (w, h, media) => {
  expect(paperMediaName(w, h)).toBe(media);
});
