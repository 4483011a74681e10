import { expect, it } from "vitest";
import type { RasterItem } from "./pageDocument";
import { rasterPixelSize, splitAlpha } from "./pdfRaster";

const item = (w: number, h: number, maxPxPerMm?: number): RasterItem => ({
  kind: "raster",
  key: "k",
  matrix: [1, 0, 0, 1, 0, 0],
  box: { x: 5, y: 5, w, h },
  photo: false,
  maxPxPerMm,
  draw: () => {},
});

it.each([
  ["at the output resolution", item(10, 5), 11.8, { w: 118, h: 59 }],
  ["capped by the item's own limit", item(10, 5, 4), 11.8, { w: 40, h: 20 }],
  ["a limit above the output resolution changes nothing", item(10, 5, 40), 11.8, { w: 118, h: 59 }],
  ["capped at 9000 pixels on the long side", item(1000, 10), 20, { w: 9000, h: 90 }],
  ["at least one pixel", item(0.01, 0), 1, { w: 1, h: 1 }],
  ["one pixel for a resolution that is not a number", item(10, 10), NaN, { w: 1, h: 1 }],
])("sizes a raster %s", (_name, raster, pxPerMm, size) => {
  expect(rasterPixelSize(raster, pxPerMm)).toEqual(size);
});

it("whitens fully transparent pixels and keeps the alpha", () => {
  const rgba = new Uint8ClampedArray([10, 20, 30, 0, 10, 20, 30, 128, 40, 50, 60, 255]);
  const { rgb, alpha } = splitAlpha(rgba);
  expect(Array.from(rgb)).toEqual([255, 255, 255, 10, 20, 30, 40, 50, 60]);
  expect(Array.from(alpha!)).toEqual([0, 128, 255]);
});

it("drops the alpha when every pixel is opaque", () => {
  const { rgb, alpha } = splitAlpha(new Uint8Array([1, 2, 3, 255, 4, 5, 6, 255]));
  expect(Array.from(rgb)).toEqual([1, 2, 3, 4, 5, 6]);
  expect(alpha).toBeNull();
});
