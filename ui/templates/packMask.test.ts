import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { maskOfPolygons, maxPackCells, packScaleFor, PackSheet, type PackMask } from "./packMask";

/** A mask from a picture of "#" (set) and "." cells. */
function maskFrom(...lines: string[]): PackMask {
  const rows = lines.map((line) => {
    const runs: [number, number][] = [];
    for (let x = 0; x < line.length; x++) {
      if (line[x] !== "#") continue;
      const start = x;
      while (line[x + 1] === "#") x++;
      runs.push([start, x]);
    }
    return runs;
  });
  const cells = lines.join("").split("#").length - 1;
  return { w: Math.max(...lines.map((l) => l.length)), h: lines.length, rows, ox: 0, oy: 0, cells };
}

function sheetFrom(...lines: string[]): PackSheet {
  return PackSheet.create(lines[0].length, lines.length, (c, r) => lines[r][c] === "#");
}

/** Every position in scan order, each cell tested one by one. */
function bruteFit(sheet: PackSheet, mask: PackMask): { X: number; Y: number } | null {
  for (let Y = 0; Y + mask.h <= sheet.H; Y++) {
    for (let X = 0; X + mask.w <= sheet.W; X++) {
      const clear = mask.rows.every((runs, o) =>
        runs.every(([a, b]) => {
          for (let x = a; x <= b; x++) if (sheet.taken[(Y + o) * sheet.W + X + x]) return false;
          return true;
        }),
      );
      if (clear) return { X, Y };
    }
  }
  return null;
}

describe("PackSheet", () => {
  it("keeps signed runs of free and taken cells", () => {
    const sheet = sheetFrom("..##.#...");
    expect([...sheet.run]).toEqual([2, 1, -2, -1, 1, -1, 3, 2, 1]);
  });

  it.each([
    { name: "empty sheet: top-left", sheet: ["....", "...."], mask: ["##"], at: { X: 0, Y: 0 } },
    { name: "jumps past a taken stretch", sheet: ["##..#...", "........"], mask: ["###"], at: { X: 5, Y: 0 } },
    { name: "an L shape fits around a block", sheet: ["...#", "...."], mask: ["#.", "##"], at: { X: 0, Y: 0 } },
    { name: "the hollow of a mask may hold a taken cell", sheet: ["....", ".#..", "...."], mask: ["###", "#.#", "###"], at: { X: 0, Y: 0 } },
    { name: "too wide for any row", sheet: ["...", "..."], mask: ["####"], at: null },
    { name: "next row when a row is too short", sheet: ["..#.", "...."], mask: ["###"], at: { X: 0, Y: 1 } },
  ])("fit: $name", ({ sheet, mask, at }) => {
    expect(sheetFrom(...sheet).fit(maskFrom(...mask))).toEqual(at);
  });

  it("fit agrees with a cell-by-cell search on random sheets and masks", () => {
    fc.assert(
      fc.property(
        fc.integer({ min: 1, max: 12 }),
        fc.integer({ min: 1, max: 8 }),
        fc.integer({ min: 1, max: 4 }),
        fc.integer({ min: 1, max: 3 }),
        fc.infiniteStream(fc.double({ min: 0, max: 1, noNaN: true })),
        (W, H, mw, mh, noise) => {
          const it = noise[Symbol.iterator]();
          const next = () => it.next().value as number;
          const sheetLines = Array.from({ length: H }, () => Array.from({ length: W }, () => (next() < 0.25 ? "#" : ".")).join(""));
          const maskLines = Array.from({ length: mh }, () => Array.from({ length: mw }, () => (next() < 0.7 ? "#" : ".")).join(""));
          const sheet = sheetFrom(...sheetLines);
          const mask = maskFrom(...maskLines);
          expect(sheet.fit(mask)).toEqual(bruteFit(sheet, mask));
        },
      ),
      { numRuns: 400 },
    );
  });

  it("mark clips to the grid and refreshes the runs; copies are independent", () => {
    const sheet = sheetFrom("....", "....");
    const copy = sheet.copy();
    sheet.mark(maskFrom("###", "###"), 2, 1);
    expect([...sheet.taken]).toEqual([0, 0, 0, 0, 0, 0, 1, 1]);
    expect([...sheet.run]).toEqual([4, 3, 2, 1, 2, 1, -2, -1]);
    expect([...copy.taken].every((t) => t === 0)).toBe(true);
  });
});

describe("maskOfPolygons", () => {
  it("rasterises a square on half-millimetre cells, with its hole filled", () => {
    const outer = [{ x: 1, y: 1 }, { x: 3, y: 1 }, { x: 3, y: 3 }, { x: 1, y: 3 }];
    const hole = [{ x: 1.5, y: 1.5 }, { x: 2.5, y: 1.5 }, { x: 2.5, y: 2.5 }, { x: 1.5, y: 2.5 }];
    const mask = maskOfPolygons([outer, hole]);
    expect(mask).toMatchObject({ w: 4, h: 4, ox: 1, oy: 1, cells: 16 });
    expect(mask.rows.every((r) => r.length === 1 && r[0][0] === 0 && r[0][1] === 3)).toBe(true);
  });
});

describe("packScaleFor", () => {
  it.each([
    { page: [210, 297], scale: 2 },
    { page: [841, 1189], scale: 2 },
    { page: [5000, 5000], scale: 2 / 5 },
    { page: [2000, 3000], scale: 2 / 3 },
  ])("$page → $scale cells per mm, never more than the cap", ({ page: [w, h], scale }) => {
    const k = packScaleFor(w, h);
    expect(k).toBeCloseTo(scale, 12);
    expect(Math.floor(w * k) * Math.floor(h * k)).toBeLessThanOrEqual(maxPackCells);
  });
});
