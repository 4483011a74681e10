import { describe, expect, it } from "vitest";
import {
  countComponents,
  dilateMask,
  distanceTransform,
  erodeMask,
  fillHoles,
  labelComponents,
  rasterisePolygons,
} from "./traceMask";
import { maskFromRows as mask, rowsOfMask as rows } from "./traceTestKit";

/** A reproducible pseudo-random mask. */
function randomMask(w: number, h: number, seed: number, density: number): Uint8Array {
  let state = seed;
  const m = new Uint8Array(w * h);
  for (let i = 0; i < m.length; i++) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    m[i] = state / 2 ** 32 < density ? 1 : 0;
  }
  return m;
}

describe("labelComponents", () => {
  it("numbers 4-connected components in pixel order; diagonal neighbours stay apart", () => {
    const { m, w, h } = mask("##..#", "#..#.", "...##");
    const { labels, count } = labelComponents(m, w, h, new Int32Array(w * h));
    expect(count).toBe(3);
    expect([...labels]).toEqual([0, 0, -1, -1, 1, 0, -1, -1, 2, -1, -1, -1, -1, 2, 2]);
    expect(countComponents(m, w, h)).toBe(3);
  });

  it("counts nothing in an empty mask", () => {
    expect(countComponents(new Uint8Array(12), 4, 3)).toBe(0);
  });
});

describe("fillHoles", () => {
  it("fills enclosed holes and leaves openings to the border", () => {
    const { m, w, h } = mask("......", ".####.", ".#..#.", ".####.", ".#..#.", "......");
    expect(rows(fillHoles(m, w, h), w)).toEqual(["......", ".####.", ".####.", ".####.", ".#..#.", "......"]);
  });

  it("does not fill across a diagonal gap in the wall", () => {
    const { m, w, h } = mask(".....", ".##..", ".#.#.", "..##.", ".....");
    expect(rows(fillHoles(m, w, h), w)).toEqual([".....", ".##..", ".###.", "..##.", "....."]);
  });
});

describe("rasterisePolygons", () => {
  it("sets the pixels whose centres lie inside", () => {
    const square = [
      { x: 1, y: 1 },
      { x: 3.6, y: 1 },
      { x: 3.6, y: 3.4 },
      { x: 1, y: 3.4 },
    ];
    expect(rows(rasterisePolygons([square], 5, 4), 5)).toEqual([".....", ".###.", ".###.", "....."]);
  });

  it("follows the even-odd rule and clips to the picture", () => {
    const outer = [
      { x: -2, y: -2 },
      { x: 7, y: -2 },
      { x: 7, y: 7 },
      { x: -2, y: 7 },
    ];
    const inner = [
      { x: 1, y: 1 },
      { x: 1, y: 4 },
      { x: 4, y: 4 },
      { x: 4, y: 1 },
    ];
    expect(rows(rasterisePolygons([outer, inner], 5, 5), 5)).toEqual(["#####", "#...#", "#...#", "#...#", "#####"]);
  });

  it("fills a triangle by its centres, those on the edge included", () => {
    const triangle = [
      { x: 0, y: 0 },
      { x: 4, y: 0 },
      { x: 0, y: 4 },
    ];
    expect(rows(rasterisePolygons([triangle], 4, 4), 4)).toEqual(["####", "###.", "##..", "#..."]);
  });
});

describe("distanceTransform", () => {
  it("gives the exact squared distance to the nearest set pixel", () => {
    const w = 23;
    const h = 17;
    for (const [seed, density] of [
      [1, 0.02],
      [7, 0.2],
      [11, 0.5],
    ]) {
      const m = randomMask(w, h, seed, density);
      const d = distanceTransform(m, w, h);
      for (let i = 0; i < w * h; i++) {
        let best = Infinity;
        for (let j = 0; j < w * h; j++) {
          if (m[j]) best = Math.min(best, ((i % w) - (j % w)) ** 2 + (Math.floor(i / w) - Math.floor(j / w)) ** 2);
        }
        expect(d[i]).toBe(best === Infinity ? 1e20 : best);
      }
    }
  });

  it("stands at 10²⁰ everywhere when nothing is set", () => {
    expect([...distanceTransform(new Uint8Array(6), 3, 2)].every((v) => v >= 1e20)).toBe(true);
  });
});

describe("dilateMask and erodeMask", () => {
  const { m, w, h } = mask(".......", ".......", "...#...", ".......", ".......");

  it("grow by a Euclidean radius", () => {
    expect(rows(dilateMask(m, w, h, 1), w)).toEqual([".......", "...#...", "..###..", "...#...", "......."]);
    expect(rows(dilateMask(m, w, h, 1.5), w)).toEqual([".......", "..###..", "..###..", "..###..", "......."]);
  });

  it("shrink by the radius and undo a growth of a convex shape", () => {
    const grown = dilateMask(m, w, h, 2);
    expect(rows(erodeMask(grown, w, h, 2), w)).toEqual(rows(m, w));
    const block = mask("#####", "#####", "#####");
    expect(rows(erodeMask(block.m, block.w, block.h, 1), block.w)).toEqual(["#####", "#####", "#####"]);
  });

  it("copy the mask for a radius that is not positive", () => {
    for (const radius of [0, -3, Number.NaN]) {
      const grown = dilateMask(m, w, h, radius);
      expect(grown).toEqual(m);
      expect(grown).not.toBe(m);
      expect(erodeMask(m, w, h, radius)).toEqual(m);
    }
  });
});
