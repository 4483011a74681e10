import { describe, expect, it } from "vitest";
import { applyMatrix } from "./matrix";
import { pathBounds } from "./path";
import { contourPlacement, outlineBounds, placedOutline, placementMatrix } from "./contourPlacement";
import type { Slot } from "./template";
import { contentAdjust } from "./traceTestKit";
import type { ImageMeta } from "./traceTypes";

const slot: Pick<Slot, "w" | "h" | "shape"> = { w: 60, h: 40, shape: { kind: "contour", border: 5 } };
const adjust = contentAdjust;
// A 200 × 100 photo whose subject fills the box 20..120 by 10..70, off its centre.
const photo: ImageMeta = {
  id: "img_1",
  width: 200,
  height: 100,
  outline: { d: "M20 10L20 70L120 70L120 10Z", holes: "M40 20L60 20L60 40L40 40Z", source: "alpha" },
};

const solidPhoto: ImageMeta = { ...photo, outline: { d: photo.outline!.d, source: "alpha" } };

describe("outlineBounds", () => {
  it.each<[string, ImageMeta, object]>([
    ["the outline's box", photo, { x: 20, y: 10, w: 100, h: 60 }],
    ["the photo without an outline", { id: "img_2", width: 30, height: 20 }, { x: 0, y: 0, w: 30, h: 20 }],
    [
      "the photo for an outline without area",
      { id: "img_3", width: 30, height: 20, outline: { d: "M1 1L9 1Z", source: "alpha" } },
      { x: 0, y: 0, w: 30, h: 20 },
    ],
  ])("is %s", (_, meta, expected) => {
    expect(outlineBounds(meta)).toEqual(expected);
  });
});

describe("contourPlacement", () => {
  it("fits the outline's box into the room inside the border and centres it in the slot", () => {
    // Room 50 × 30 for a 100 × 60 box: 0.5 mm per pixel; the box's centre is 30, 10 px off the photo's.
    expect(contourPlacement(slot, adjust(), photo)).toEqual({
      cx: 45,
      cy: 25,
      scale: 0.5,
      drawW: 100,
      drawH: 50,
      rotation: 0,
      flipH: false,
      flipV: false,
    });
  });

  it.each([
    [0, false, false],
    [30, true, false],
    [90, false, true],
    [-160, true, true],
    [405, false, false],
  ])("turned %s° (flips %s, %s) lands the outline box in the middle of the room", (rotation, flipH, flipV) => {
    const placement = contourPlacement(slot, adjust({ rotation, flipH, flipV }), photo);
    expect(placement.rotation).toBeGreaterThanOrEqual(0);
    expect(placement.rotation).toBeLessThan(360);
    const matrix = placementMatrix(placement, photo.width, photo.height);
    const centre = applyMatrix(matrix, { x: 70, y: 40 });
    expect(centre.x).toBeCloseTo(30, 9);
    expect(centre.y).toBeCloseTo(20, 9);
    // The placed outline fills the room on one side and fits on the other.
    const b = pathBounds(placedOutline(slot, adjust({ rotation, flipH, flipV }), solidPhoto)!);
    expect(b.w).toBeLessThanOrEqual(50 + 1e-9);
    expect(b.h).toBeLessThanOrEqual(30 + 1e-9);
    expect(Math.max(b.w / 50, b.h / 30)).toBeCloseTo(1, 9);
  });

  it("mirrors the photo about its centre", () => {
    const matrix = placementMatrix(contourPlacement(slot, adjust({ flipH: true }), photo), 200, 100);
    // The box's left edge (x 20) lands on the right of the room.
    expect(applyMatrix(matrix, { x: 20, y: 40 }).x).toBeCloseTo(55, 9);
  });

  it.each([
    [3, 0.5],
    [1, 0.5],
    [0.5, 0.25],
    [0.001, 0.025],
  ])("zoom %s gives %s mm per pixel (a sticker's photo only shrinks)", (zoom, scale) => {
    expect(contourPlacement(slot, adjust({ zoom }), photo).scale).toBeCloseTo(scale, 12);
  });
});

describe("placedOutline", () => {
  const bare: ImageMeta = { id: "img_2", width: 30, height: 20 };

  it("places the outline and then its holes in the slot", () => {
    const path = placedOutline(slot, adjust(), photo)!;
    expect(path.map((op) => op.t).join("")).toBe("MLLLZMLLLZ");
    expect(path[0]).toEqual({ t: "M", x: 5, y: 5 });
    expect(path[5]).toEqual({ t: "M", x: 15, y: 10 });
  });

  it.each<[string, ImageMeta]>([
    ["without an outline", bare],
    ["with a rect outline", { ...bare, outline: { d: "M0 0L30 0L30 20L0 20Z", source: "rect" } }],
  ])("is null for a photo %s", (_, meta) => {
    expect(placedOutline(slot, adjust(), meta)).toBeNull();
  });
});
