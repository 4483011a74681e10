import { describe, expect, it } from "vitest";
import { applyMatrix } from "./matrix";
import { slotBounds, slotOutline, slotsOfPage, slotTransform, isPackTemplate } from "./slots";
import type { Generator, Slot } from "./template";

function slot(partial: Partial<Slot> = {}): Slot {
  return { id: "s_1", x: 0, y: 0, w: 10, h: 20, rotation: 0, shape: { kind: "rect" }, ...partial };
}

describe("slotTransform", () => {
  it("moves an upright slot to its corner", () => {
    expect(slotTransform(slot({ x: 5, y: 7 }))).toEqual([1, 0, 0, 1, 5, 7]);
  });

  it("turns a slot clockwise about its centre", () => {
    const m = slotTransform(slot({ rotation: 90 }));
    const corner = applyMatrix(m, { x: 0, y: 0 });
    expect(corner.x).toBeCloseTo(15, 9);
    expect(corner.y).toBeCloseTo(5, 9);
    const centre = applyMatrix(m, { x: 5, y: 10 });
    expect(centre.x).toBeCloseTo(5, 9);
    expect(centre.y).toBeCloseTo(10, 9);
  });
});

describe("slotBounds", () => {
  it.each([
    [0, 0, { x: 0, y: 0, w: 10, h: 20 }],
    [180, 1, { x: -1, y: -1, w: 12, h: 22 }],
    [-180, 0, { x: 0, y: 0, w: 10, h: 20 }],
    [90, 0, { x: -5, y: 5, w: 20, h: 10 }],
    [-270, 0, { x: -5, y: 5, w: 20, h: 10 }],
    [450, 1, { x: -6, y: 4, w: 22, h: 12 }],
  ])("of a 10 × 20 slot turned %s° grown by %s", (rotation, grow, box) => {
    const b = slotBounds(slot({ rotation }), grow);
    for (const key of ["x", "y", "w", "h"] as const) expect(b[key]).toBeCloseTo(box[key], 9);
  });

  it("of a slot turned 45° holds its corners", () => {
    const b = slotBounds(slot({ w: 10, h: 10, rotation: 45 }));
    expect(b.w).toBeCloseTo(10 * Math.SQRT2, 9);
    expect(b.x + b.w / 2).toBeCloseTo(5, 9);
  });
});

describe("slotOutline", () => {
  it("places the flattened shape on the page", () => {
    const outline = slotOutline(slot({ x: 10, y: 10, rotation: 90 }));
    expect(outline).toHaveLength(4);
    expect(outline[0].x).toBeCloseTo(25, 9);
    expect(outline[0].y).toBeCloseTo(15, 9);
    expect(slotOutline(slot({ shape: { kind: "circle" } }), 0, 6)).toHaveLength(1 + 4 * 6);
  });

  it("takes the largest polygon of a shape with several", () => {
    const outline = slotOutline(slot({ w: 30, h: 10, shape: { kind: "path", d: "M0 0 L1 0 L1 1 Z M2 0 L5 0 L5 1 L2 1 Z" } }));
    expect(Math.min(...outline.map((p) => p.x))).toBeCloseTo(12, 9);
  });

  it("is empty for a shape without area", () => {
    expect(slotOutline(slot({ shape: { kind: "path", d: "M3 3" } }))).toEqual([]);
  });
});

describe("pages and slots", () => {
  const generator = (arrangement: Generator["arrangement"]) => ({ arrangement }) as Generator;
  const own = [slot({ id: "own" })];
  const shared = [slot({ id: "shared" })];

  it("gives a packed sheet its own slots and every other page the template's", () => {
    const pack = { generator: generator("pack"), slots: shared };
    expect(isPackTemplate(pack)).toBe(true);
    expect(slotsOfPage(pack, { slots: own })).toBe(own);
    expect(slotsOfPage(pack, {})).toEqual([]);
    expect(slotsOfPage(pack)).toBe(shared);
    const grid = { generator: generator("grid"), slots: shared };
    expect(isPackTemplate(grid)).toBe(false);
    expect(isPackTemplate({ generator: null })).toBe(false);
    expect(slotsOfPage(grid, { slots: own })).toBe(shared);
  });
});
