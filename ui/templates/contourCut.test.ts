import { describe, expect, it } from "vitest";
import type { Point } from "./matrix";
import { flattenPath, pathBounds, type PathOp } from "./path";
import { pointInPolygon } from "./polygon";
import { roundRectPath, shapePath } from "./shapes";
import type { ContourSlot } from "./contourPlacement";
import { contourCutPath, slotCutPath, smoothRingPath } from "./contourCut";
import { signedRingArea } from "./traceRings";
import { contentAdjust } from "./traceTestKit";
import type { ImageMeta, ImageOutline, SlotContent } from "./traceTypes";

const adjust = contentAdjust;
const contourSlot = (w: number, h: number, border?: number): ContourSlot => ({
  w,
  h,
  shape: { kind: "contour", ...(border === undefined ? {} : { border }) },
});
let nextId = 0;
const photo = (width: number, height: number, outline?: ImageOutline): ImageMeta => ({
  id: `img_${++nextId}`,
  width,
  height,
  ...(outline ? { outline } : {}),
});
const square = (x: number, y: number, w: number, h = w) => `M${x} ${y}L${x} ${y + h}L${x + w} ${y + h}L${x + w} ${y}Z`;
const ringsOf = (path: readonly PathOp[]) => flattenPath(path, 6);
const subPaths = (path: readonly PathOp[]) => path.filter((op) => op.t === "M").length;

describe("smoothRingPath", () => {
  it("keeps the corners of a square and draws its sides straight", () => {
    const path = smoothRingPath([
      { x: 0, y: 0 },
      { x: 9, y: 0 },
      { x: 9, y: 9 },
      { x: 0, y: 9 },
    ]);
    expect(path).toHaveLength(6);
    expect(path[0]).toEqual({ t: "M", x: 0, y: 0 });
    expect(path[1]).toEqual({ t: "C", x1: 3, y1: 0, x2: 6, y2: 0, x: 9, y: 0 });
    expect(path[5]).toEqual({ t: "Z" });
  });

  it("passes the points of a gentle ring along one tangent", () => {
    const ring: Point[] = Array.from({ length: 12 }, (_, i) => ({
      x: 10 * Math.cos((i * Math.PI) / 6),
      y: 10 * Math.sin((i * Math.PI) / 6),
    }));
    const path = smoothRingPath(ring);
    for (let i = 1; i < 12; i++) {
      const arriving = path[i] as Extract<PathOp, { t: "C" }>;
      const leaving = path[i + 1] as Extract<PathOp, { t: "C" }>;
      const [ax, ay] = [arriving.x - arriving.x2, arriving.y - arriving.y2];
      const [lx, ly] = [leaving.x1 - arriving.x, leaving.y1 - arriving.y];
      const cross = ax * ly - ay * lx;
      expect(cross).toBeCloseTo(0, 9);
    }
  });

  it("stays finite over a repeated point", () => {
    const path = smoothRingPath([
      { x: 0, y: 0 },
      { x: 5, y: 0 },
      { x: 5, y: 0 },
      { x: 5, y: 5 },
    ]);
    const numbers = path.flatMap((op) => Object.values(op).filter((v) => typeof v !== "string"));
    expect(numbers.every(Number.isFinite)).toBe(true);
  });
});

describe("contourCutPath", () => {
  describe("of a photo without an outline", () => {
    // 200 × 100 in a 60 × 40 slot with a 5 mm border: 0.25 mm per pixel, drawn 50 × 25.
    const meta = photo(200, 100);

    it.each([
      [0, 0, 2.5, 60, 35],
      [180, 0, 2.5, 60, 35],
      // Turned a quarter: the sides swap and 0.15 mm per pixel fits the 30 mm height.
      [90, 17.5, 0, 25, 40],
      [270, 17.5, 0, 25, 40],
    ])("turned %s° is the drawn photo's box grown by the border, rounded", (rotation, x, y, w, h) => {
      const path = contourCutPath(contourSlot(60, 40, 5), adjust({ rotation }), meta, 5);
      const expected = roundRectPath(x, y, w, h, 5);
      expect(path).toHaveLength(expected.length);
      path.forEach((op, i) => {
        const actual: Record<string, unknown> = op;
        for (const [key, value] of Object.entries(expected[i])) {
          if (typeof value === "number") expect(actual[key]).toBeCloseTo(value, 9);
          else expect(actual[key]).toBe(value);
        }
      });
    });

    it("turned 45° goes through the raster and comes out rounded", () => {
      const path = contourCutPath(contourSlot(60, 40, 5), adjust({ rotation: 45 }), meta, 2);
      expect(path.some((op) => op.t === "C")).toBe(true);
      expect(path.some((op) => op.t === "L")).toBe(false);
      // Turned by 45° the photo spans 300 / √2 pixels each way, fitted to the 30 mm room.
      const b = pathBounds(path);
      expect(b.w).toBeCloseTo(34, 0);
      expect(b.h).toBeCloseTo(34, 0);
      expect(b.x + b.w / 2).toBeCloseTo(30, 0);
      expect(b.y + b.h / 2).toBeCloseTo(20, 0);
      // The photo's top corner is at (25, 5): the cut runs round it at the border's distance
      // instead of coming to a point 2√2 mm above it.
      const [ring] = ringsOf(path);
      expect(pointInPolygon({ x: 25, y: 5 - 1.6 }, ring)).toBe(true);
      expect(pointInPolygon({ x: 25, y: 5 - 2.4 }, ring)).toBe(false);
    });
  });

  describe("bridging", () => {
    // Photo pixels become millimetres: the slot is the outline's box plus the border each side.
    const cut = (d: string, width: number, height: number, border: number) =>
      contourCutPath(
        contourSlot(width + 2 * border, height + 2 * border, border),
        adjust(),
        photo(width, height, { d, source: "alpha" }),
        border,
      );

    it.each([
      ["two 10 mm squares 2 mm apart join at the first step", square(0, 0, 10) + square(12, 0, 10), 22, 10, 0.5, 1],
      ["squares 30 mm apart stay apart even at the 12 mm step", square(0, 0, 10) + square(40, 0, 10), 50, 10, 0.5, 2],
      // Gap 3.3 mm after the border: the 1.5 mm step cannot close it, the 3 mm step would.
      ["small parts try no step beyond half their size", square(0, 0, 1) + square(4.8, 0, 1), 5.8, 1, 0.25, 2],
      ["taller parts so spaced go on to the 3 mm step", square(0, 0, 1, 10) + square(4.8, 0, 1, 10), 5.8, 10, 0.25, 1],
    ])("%s", (_, d, width, height, border, rings) => {
      const path = cut(d, width, height, border);
      expect(subPaths(path)).toBe(rings);
      for (const ring of ringsOf(path)) expect(signedRingArea(ring)).toBeGreaterThan(0);
    });

    it("grows the outline by the border", () => {
      const b = pathBounds(cut(square(0, 0, 10) + square(12, 0, 10), 22, 10, 0.5));
      expect(b.x).toBeCloseTo(0, 0);
      expect(b.w).toBeCloseTo(23, 0);
      expect(b.h).toBeCloseTo(11, 0);
    });
  });

  describe.each([
    [0, 10, 20],
    [2, 14, 20],
  ])("with a border of %s mm, a gap of the outline", (border, from, to) => {
    // A 30 mm subject with a 10 mm gap at 10..20; the slot adds the border, so the gap is at 10 + border.
    const meta = photo(30, 30, { d: square(0, 0, 30), holes: "M10 10L20 10L20 20L10 20Z", source: "background" });
    const path = contourCutPath(contourSlot(30 + 2 * border, 30 + 2 * border, border), adjust(), meta, border);

    it(`is cut ${border} mm inside its own edge, running the other way`, () => {
      expect(subPaths(path)).toBe(2);
      const [outer, gap] = ringsOf(path);
      expect(signedRingArea(outer)).toBeGreaterThan(0);
      expect(signedRingArea(gap)).toBeLessThan(0);
      const xs = gap.map((p) => p.x);
      expect(Math.min(...xs)).toBeCloseTo(from, 0);
      expect(Math.max(...xs)).toBeCloseTo(to, 0);
      expect(Math.abs(Math.min(...xs) - from)).toBeLessThan(0.25);
    });
  });

  describe("cache", () => {
    const meta = photo(40, 30, { d: square(5, 5, 30, 20), source: "alpha" });
    const slot = contourSlot(30, 25, 2);

    it("answers the identical path for the same photo, slot and adjustment", () => {
      const first = contourCutPath(slot, adjust({ rotation: 10 }), meta, 2);
      expect(contourCutPath({ ...slot }, adjust({ rotation: 10 }), { ...meta }, 2)).toBe(first);
      expect(Object.isFrozen(first)).toBe(true);
    });

    it("treats a zoom above 1 as 1", () => {
      expect(contourCutPath(slot, adjust({ zoom: 1.5 }), meta, 2)).toBe(contourCutPath(slot, adjust(), meta, 2));
    });

    it("gives a new cut path when a re-trace moves points without changing the length of the path data", () => {
      // Same photo, same text length, same bounds: only the lower-left corner moved.
      const before = photo(10, 10, { d: "M0 0L10 0L10 10L0 10Z", source: "alpha" });
      const after: ImageMeta = { ...before, outline: { d: "M0 0L10 0L10 10L5 10Z", source: "alpha" } };
      expect(after.outline!.d.length).toBe(before.outline!.d.length);
      const corner = { x: 2.5, y: 11.5 };
      const inside = (meta: ImageMeta) =>
        pointInPolygon(corner, ringsOf(contourCutPath(contourSlot(14, 14, 2), adjust(), meta, 2))[0]);
      expect(inside(before)).toBe(true);
      expect(inside(after)).toBe(false);
    });
  });
});

describe("slotCutPath", () => {
  const meta = photo(40, 30, { d: square(5, 5, 30, 20), source: "alpha" });
  const withPhoto = { imageId: meta.id, adjust: adjust() };

  it("cuts a contour slot holding a photo round the photo, the offset added to the border", () => {
    const slot = contourSlot(30, 25, 2);
    expect(slotCutPath(slot, withPhoto, meta, 1.5)).toBe(contourCutPath(slot, withPhoto.adjust, meta, 3.5));
    const plain = contourSlot(30, 25);
    expect(slotCutPath(plain, withPhoto, meta)).toBe(contourCutPath(plain, withPhoto.adjust, meta, 3.175));
  });

  it.each<[string, ContourSlot, SlotContent | null, ImageMeta | null]>([
    ["any other shape", { w: 30, h: 25, shape: { kind: "circle" } }, withPhoto, meta],
    ["a contour slot without content", contourSlot(30, 25, 2), null, meta],
    ["a contour slot without a photo", contourSlot(30, 25, 2), { imageId: null, adjust: adjust() }, meta],
    ["a contour slot whose photo is unknown", contourSlot(30, 25, 2), withPhoto, null],
  ])("cuts %s along its shape grown by the offset", (_, slot, content, image) => {
    expect(slotCutPath(slot, content, image, 1)).toEqual(shapePath(slot.shape, slot.w, slot.h, 1));
  });
});
