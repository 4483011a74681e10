import { describe, expect, it } from "vitest";
import type { Point } from "./matrix";
import { rasterisePolygons } from "./traceMask";
import {
  marchingSquares,
  orientRing,
  ringsToPathData,
  signedRingArea,
  simplifyPolyline,
  simplifyRing,
} from "./traceRings";
import { maskFromRows as mask } from "./traceTestKit";

const pts = (...xy: number[]): Point[] => xy.flatMap((_, i) => (i % 2 ? [] : [{ x: xy[i], y: xy[i + 1] }]));

/** True when the ring is the expected one, from the same start point, in either direction. */
function sameCycle(ring: Point[], expected: Point[]): boolean {
  if (ring.length !== expected.length) return false;
  const forward = ring;
  const backward = [ring[0], ...ring.slice(1).reverse()];
  const key = (list: Point[]) => JSON.stringify(list);
  return key(forward) === key(expected) || key(backward) === key(expected);
}

describe("marchingSquares", () => {
  it("walks round a single pixel through the midpoints of its sides, starting at the top", () => {
    const rings = marchingSquares(new Uint8Array([1]), 1, 1);
    expect(rings).toHaveLength(1);
    expect(rings[0][0]).toEqual({ x: 0.5, y: 0 });
    expect(sameCycle(rings[0], pts(0.5, 0, 1, 0.5, 0.5, 1, 0, 0.5))).toBe(true);
  });

  it.each([
    ["#.", ".#"],
    [".#", "#."],
  ])("joins diagonal pixels %s/%s into one ring", (...rows) => {
    const { m, w, h } = mask(...rows);
    const rings = marchingSquares(m, w, h);
    expect(rings.map((r) => r.length)).toEqual([8]);
  });

  it("gives an outer ring and a ring round an enclosed hole", () => {
    const { m, w, h } = mask(".....", ".###.", ".#.#.", ".###.", ".....");
    const rings = marchingSquares(m, w, h);
    expect(rings.map((r) => r.length)).toEqual([12, 4]);
    expect(rings[0][0]).toEqual({ x: 1.5, y: 1 });
    expect(sameCycle(rings[1], pts(2.5, 2, 3, 2.5, 2.5, 3, 2, 2.5))).toBe(true);
  });

  it("gives rings that rasterise back to the mask", () => {
    let state = 5;
    for (const density of [0.1, 0.4, 0.7]) {
      const w = 31;
      const h = 19;
      const m = new Uint8Array(w * h);
      for (let i = 0; i < m.length; i++) {
        state = (Math.imul(state, 1103515245) + 12345) >>> 0;
        m[i] = state / 2 ** 32 < density ? 1 : 0;
      }
      const rings = marchingSquares(m, w, h);
      for (const ring of rings) {
        for (const p of ring) expect(Number.isInteger(p.x) !== Number.isInteger(p.y)).toBe(true);
      }
      expect(rasterisePolygons(rings, w, h)).toEqual(m);
    }
  });

  it("finds nothing in an empty mask", () => {
    expect(marchingSquares(new Uint8Array(20), 5, 4)).toEqual([]);
  });
});

describe("simplifyPolyline", () => {
  it.each([
    ["drops collinear points", pts(0, 0, 1, 0, 2, 0, 3, 0), 0.1, pts(0, 0, 3, 0)],
    ["drops a point at exactly the tolerance", pts(0, 0, 1, 1, 2, 0), 1, pts(0, 0, 2, 0)],
    ["keeps a point beyond the tolerance", pts(0, 0, 1, 1, 2, 0), 0.99, pts(0, 0, 1, 1, 2, 0)],
    ["measures nothing against coinciding ends", pts(0, 0, 5, 5, 0, 0), 1, pts(0, 0, 0, 0)],
    ["keeps both bends of a step", pts(0, 0, 1, 0, 2, 0, 2, 1, 2, 2, 3, 2, 4, 2), 0.5, pts(0, 0, 2, 0, 2, 2, 4, 2)],
    ["returns two points unchanged", pts(0, 0, 9, 9), 100, pts(0, 0, 9, 9)],
  ])("%s", (_, points, tolerance, expected) => {
    expect(simplifyPolyline(points, tolerance)).toEqual(expected);
  });
});

describe("simplifyRing", () => {
  it("keeps the corners of a square traced through its edge midpoints", () => {
    const ring = pts(0, 0, 1, 0, 2, 0, 2, 1, 2, 2, 1, 2, 0, 2, 0, 1);
    expect(simplifyRing(ring, 0.1)).toEqual(pts(0, 0, 2, 0, 2, 2, 0, 2));
  });

  it("returns rings of fewer than 4 points unchanged", () => {
    const triangle = pts(0, 0, 1, 0, 0, 1);
    expect(simplifyRing(triangle, 5)).toEqual(triangle);
  });
});

describe("orientation", () => {
  const screenCounterClockwise = pts(0, 0, 0, 1, 1, 1, 1, 0);

  it("gives a ring running counter-clockwise on screen a positive signed area", () => {
    expect(signedRingArea(screenCounterClockwise)).toBe(1);
    expect(signedRingArea([...screenCounterClockwise].reverse())).toBe(-1);
  });

  it("turns outer rings positive and hole rings negative", () => {
    const reversed = [...screenCounterClockwise].reverse();
    expect(orientRing(screenCounterClockwise, "outer")).toBe(screenCounterClockwise);
    expect(signedRingArea(orientRing(reversed, "outer"))).toBe(1);
    expect(signedRingArea(orientRing(screenCounterClockwise, "hole"))).toBe(-1);
  });

  it("writes rings as path data", () => {
    expect(ringsToPathData([pts(0.5, 0, 1, 0.5, 0.5, 1), pts(3, 3, 4, 3, 4, 4)])).toBe(
      "M0.5 0L1 0.5L0.5 1ZM3 3L4 3L4 4Z",
    );
  });
});
