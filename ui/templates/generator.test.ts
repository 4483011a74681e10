import { describe, expect, it } from "vitest";
import {
  generateLayout,
  generatorSummary,
  gridCount,
  layoutSuggestions,
  MAX_TEMPLATE_SLOTS,
  nestRowPitch,
  regenerateSlots,
  sortByFillOrder,
} from "./generator";
import { makeMargins, newGenerator, type Generator, type Slot } from "./template";

const letter = { width: 215.9, height: 279.4 };

function gen(changes: Partial<Generator> = {}): Generator {
  return { ...newGenerator({ kind: "rect" }, 50), ...changes };
}

function slot(id: string, x: number, y: number, size = 10): Slot {
  return { id, x, y, w: size, h: size, rotation: 0, shape: { kind: "rect" } };
}

// Nested 1 5/16" circles, 1/16" apart, 1/8" margins on US Letter.
const buttons = gen({
  arrangement: "nest",
  shape: { kind: "circle" },
  itemW: 33.3375,
  itemH: 33.3375,
  gapX: 1.5875,
  gapY: 1.5875,
  margins: makeMargins(3.175),
});

describe("gridCount", () => {
  it.each([
    [203.2, 50.8, 0, 4], // an exact fit counts
    [100, 0, 3, 0],
    [-5, 10, 1, 0],
    [100, 10, 0, 10],
    [100, 10, 5, 7],
    [100, 3, -3, 0], // no pitch: it would never advance
    [100, 3, -4, 0],
    [100, NaN, 1, 0],
  ])("gridCount(%s, %s, %s) = %s", (length, size, gap, expected) => {
    expect(gridCount(length, size, gap)).toBe(expected);
  });
});

describe("generateLayout", () => {
  it("centres a grid of as many items as fit inside the margins", () => {
    const layout = generateLayout(gen({ itemW: 50, itemH: 40, gapX: 5, gapY: 5, margins: makeMargins(10) }), letter);
    // 195.9 mm across holds 3 of 55 mm pitch; 259.4 mm down holds 5 of 45 mm.
    expect([layout.cols, layout.rows, layout.slots.length]).toEqual([3, 5, 15]);
    expect(layout.block).toEqual({ x: (215.9 - 160) / 2, y: (279.4 - 220) / 2, w: 160, h: 220 });
    expect(layout.slots[0]).toMatchObject({ x: 27.95, y: 29.7, w: 50, h: 40, rotation: 0, shape: { kind: "rect" } });
    expect(layout.slots[1].x).toBe(82.95);
    expect(layout.slots[3].y).toBe(74.7);
    expect(new Set(layout.slots.map((s) => s.id)).size).toBe(15);
    expect(layout.notice).toBeNull();
  });

  it.each([
    ["start", "start", 10, 10],
    ["end", "end", 215.9 - 10 - 160, 279.4 - 10 - 220],
  ] as const)("aligns the block to %s / %s", (alignX, alignY, x, y) => {
    const layout = generateLayout(
      gen({ itemW: 50, itemH: 40, gapX: 5, gapY: 5, margins: makeMargins(10), alignX, alignY }),
      letter,
    );
    expect(layout.slots[0].x).toBeCloseTo(x, 4);
    expect(layout.slots[0].y).toBeCloseTo(y, 4);
  });

  it("gives explicit columns and rows even when they run off the page", () => {
    const layout = generateLayout(gen({ itemW: 150, itemH: 150, cols: 3, rows: 2 }), letter);
    expect(layout.slots).toHaveLength(6);
    // Centred: the overflow is shared by both sides.
    expect(layout.block.x).toBeCloseTo((215.9 - 456) / 2, 6);
  });

  it("keeps the unrotated box of a turned item centred in its turned cell", () => {
    const layout = generateLayout(gen({ itemW: 60, itemH: 30, rotation: 90, gapX: 0, gapY: 0, margins: makeMargins(0), alignX: "start", alignY: "start" }), letter);
    // Cells are 30 wide and 60 high: 7 × 4.
    expect([layout.cols, layout.rows]).toEqual([7, 4]);
    expect(layout.slots[0]).toMatchObject({ x: -15, y: 15, w: 60, h: 30, rotation: 90 });
  });

  it("lays out nested rows of buttons: 6 and 5 to a row, 8 rows, 44 in all", () => {
    const layout = generateLayout(buttons, letter);
    expect(layout.slots).toHaveLength(44);
    expect([layout.cols, layout.rows]).toEqual([6, 8]);
    const rowYs = [...new Set(layout.slots.map((s) => s.y))];
    expect(rowYs).toHaveLength(8);
    expect(rowYs[1] - rowYs[0]).toBeCloseTo(30.26, 1);
    expect(layout.slots.filter((s) => s.y === rowYs[1])).toHaveLength(5);
    // The odd row starts half a column pitch in.
    expect(layout.slots[6].x - layout.slots[0].x).toBeCloseTo((33.3375 + 1.5875) / 2, 3);
    expect(generateLayout({ ...buttons, arrangement: "grid" }, letter).slots).toHaveLength(42);
  });

  it("places nothing when the item is larger than the box", () => {
    const layout = generateLayout(gen({ itemW: 300, itemH: 300, arrangement: "nest" }), letter);
    expect(layout).toMatchObject({ slots: [], rows: 0, block: { x: 0, y: 0, w: 0, h: 0 } });
  });

  it.each([
    ["grid", -3],
    ["nest", -3],
    ["grid", -5],
  ] as const)("places nothing for a pitch that does not advance (%s, gap %s)", (arrangement, gap) => {
    const layout = generateLayout(gen({ arrangement, itemW: 3, itemH: 3, gapX: gap, gapY: gap }), letter);
    expect(layout.slots).toEqual([]);
    expect(layout.total).toBe(0);
  });

  it.each([
    ["grid", 0.5, -0.4999],
    ["nest", 0.5, -0.4999],
    ["grid", 1, -0.9],
  ] as const)("cuts a layout of a tiny pitch to the slot limit with a notice (%s)", (arrangement, size, gap) => {
    const layout = generateLayout(
      gen({ arrangement, shape: { kind: "circle" }, itemW: size, itemH: size, gapX: gap, gapY: gap }),
      letter,
    );
    expect(layout.slots).toHaveLength(MAX_TEMPLATE_SLOTS);
    expect(layout.total).toBeGreaterThan(MAX_TEMPLATE_SLOTS);
    expect(layout.notice).toContain(`only the first ${MAX_TEMPLATE_SLOTS} are kept`);
  });

  it("cuts explicit counts beyond the limit too", () => {
    const layout = generateLayout(gen({ itemW: 1, itemH: 1, cols: 500, rows: 500 }), letter);
    expect(layout.slots).toHaveLength(MAX_TEMPLATE_SLOTS);
    expect(layout.total).toBe(250_000);
    expect(layout.notice).toBe(
      "This layout would make 250,000 shapes; only the first 5000 are kept. Make the shapes or the gaps larger.",
    );
  });
});

describe("nestRowPitch", () => {
  it("is half the grid pitch for shapes that interlock freely and never more than the grid pitch", () => {
    // Squares side by side cannot interlock: the full grid pitch.
    expect(nestRowPitch({ kind: "rect" }, 20, 20, 0, 22, 2)).toBeCloseTo(22, 6);
    // Diamonds shifted by half a pitch: at least half.
    const diamond = nestRowPitch({ kind: "polygon", sides: 4 }, 20, 20, 0, 20, 0);
    expect(diamond).toBeGreaterThanOrEqual(10);
    expect(diamond).toBeLessThan(10.1);
  });

  it("answers the same value from its cache", () => {
    const first = nestRowPitch({ kind: "circle" }, 25, 25, 0, 28, 3);
    expect(nestRowPitch({ kind: "circle" }, 25, 25, 0, 28, 3)).toBe(first);
    expect(first).toBeGreaterThan(14);
    expect(first).toBeLessThan(28);
  });
});

describe("sortByFillOrder", () => {
  const slots = [slot("c", 20, 0), slot("a", 0, 2), slot("d", 0, 20), slot("b", 10, 0), slot("e", 10, 21)];

  it.each([
    ["rows", ["a", "b", "c", "d", "e"]],
    ["columns", ["a", "d", "b", "e", "c"]],
  ])("orders by %s in bands of nearly equal centres", (order, ids) => {
    expect(sortByFillOrder(slots, order).map((s) => s.id)).toEqual(ids);
  });

  it("returns a copy for one slot and leaves the input alone", () => {
    const one = [slot("x", 0, 0)];
    expect(sortByFillOrder(one, "rows")).not.toBe(one);
    sortByFillOrder(slots, "rows");
    expect(slots.map((s) => s.id)).toEqual(["c", "a", "d", "b", "e"]);
  });
});

describe("regenerateSlots", () => {
  const small = gen({ itemW: 40, itemH: 40, cols: 2, rows: 2, gapX: 0, gapY: 0 });

  it.each(["rows", "columns"] as const)("keeps every slot's id in place when nothing changed (%s)", (fillOrder) => {
    const slots = generateLayout(small, letter).slots.map((s, i) => ({ ...s, id: `s${i}` }));
    const regenerated = regenerateSlots({ page: letter, slots, fillOrder }, small);
    expect(regenerated.map((s) => [s.id, s.x, s.y])).toEqual(slots.map((s) => [s.id, s.x, s.y]));
  });

  it("pairs in fill order and carries text styles", () => {
    const slots = generateLayout(small, letter).slots.map((s, i) => ({ ...s, id: `s${i}` }));
    slots[1].text = { bold: true };
    // Three columns now: fill order "columns" goes down the first column, then the second.
    const wider = { ...small, cols: 3 };
    const regenerated = regenerateSlots({ page: letter, slots, fillOrder: "columns" }, wider);
    const byFill = sortByFillOrder(regenerated, "columns");
    expect(byFill.slice(0, 4).map((s) => s.id)).toEqual(["s0", "s2", "s1", "s3"]);
    expect(byFill[2].text).toEqual({ bold: true });
    expect(byFill[4].id).toMatch(/^s_[a-z0-9]{9}$/);
  });

  it("drops the surplus ids when the layout shrinks", () => {
    const slots = generateLayout(small, letter).slots.map((s, i) => ({ ...s, id: `s${i}` }));
    const regenerated = regenerateSlots({ page: letter, slots, fillOrder: "rows" }, { ...small, rows: 1 });
    expect(regenerated.map((s) => s.id)).toEqual(["s0", "s1"]);
  });
});

describe("layoutSuggestions and generatorSummary", () => {
  it("tries a circle in one rotation only, best count first", () => {
    const suggestions = layoutSuggestions(gen({ shape: { kind: "circle" } }), letter);
    expect(suggestions.length).toBeLessThanOrEqual(4);
    const counts = suggestions.map((s) => s.count);
    expect(counts).toEqual([...counts].sort((a, b) => b - a));
    expect(suggestions.every((s) => !s.label.includes("rotated"))).toBe(true);
  });

  it("tries a rectangle turned as well, labels each once and tells the page's orientation", () => {
    const suggestions = layoutSuggestions(gen({ itemW: 50, itemH: 30 }), letter);
    const labels = suggestions.map((s) => s.label);
    expect(new Set(labels).size).toBe(labels.length);
    expect(labels).toContain("Grid, rotated 90° · landscape");
    expect(labels).toContain("Nested rows · portrait");
    const grid = suggestions.find((s) => s.label === "Grid · portrait")!;
    expect(grid).toMatchObject({ count: 3 * 8, landscape: false });
    expect(grid.gen).toMatchObject({ arrangement: "grid", cols: null, rows: null, rotation: 0 });
    // A 90° grid on the turned page is the same sheet as the upright grid: same count, grid before nest.
    expect(suggestions.find((s) => s.label === "Grid, rotated 90° · landscape")!.count).toBe(grid.count);
  });

  it("summarises grids and nested rows", () => {
    expect(generatorSummary(gen({ itemW: 50, itemH: 40, gapX: 5, gapY: 5, margins: makeMargins(10) }), letter)).toBe(
      "3 × 5 = 15",
    );
    expect(generatorSummary(buttons, letter)).toBe("44 nested");
  });
});
