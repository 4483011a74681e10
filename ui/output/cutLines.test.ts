import { describe, expect, it } from "vitest";
import { gridTemplate, photo, slot } from "../projects/projectTestKit";
import { emptySlotContent, type Page } from "../projects/project";
import type { PathOp } from "../templates/path";
import { shapePath } from "../templates/shapes";
import { defaultCutSettings, makeTemplate, type CutSettings, type Slot } from "../templates/template";
import { cutLineItems, gutterPositions } from "./cutLines";

function cut(changes: Partial<CutSettings>): CutSettings {
  return { ...defaultCutSettings, ...changes };
}

/** A path of separate segments as [x1, y1, x2, y2] rows. */
function segments(path: PathOp[]): number[][] {
  const rows: number[][] = [];
  for (let i = 0; i + 1 < path.length; i += 2) {
    const [a, b] = [path[i], path[i + 1]];
    if (a.t !== "M" || b.t !== "L") throw new Error("not a list of segments");
    rows.push([a.x, a.y, b.x, b.y].map((v) => Math.round(v * 1000) / 1000));
  }
  return rows;
}

describe("gutterPositions", () => {
  it.each([
    { name: "two columns", intervals: [[50, 90], [0, 40]], positions: [45] },
    { name: "overlapping intervals merge", intervals: [[0, 40], [30, 60], [70, 80]], positions: [65] },
    { name: "touching within 0.05 mm stay apart", intervals: [[0, 40], [39.97, 60]], positions: [39.985] },
    { name: "a single interval", intervals: [[0, 10]], positions: [] },
  ])("$name", ({ intervals, positions }) => {
    const result = gutterPositions(intervals.map(([start, end]) => ({ start, end })));
    expect(result.map((p) => Math.round(p * 1000) / 1000)).toEqual(positions);
  });
});

describe("cutLineItems", () => {
  it("draws nothing for style none or without slots", () => {
    expect(cutLineItems(gridTemplate(), cut({ style: "none" }))).toEqual([]);
    expect(cutLineItems({ ...gridTemplate(), slots: [] }, cut({ style: "outline" }))).toEqual([]);
  });

  it("outlines every slot in its own frame, dashed when asked, in the cut colour even when white", () => {
    const template = gridTemplate();
    const items = cutLineItems(template, cut({ style: "dashed", color: "#ffffff", width: 0.1 }));
    expect(items).toHaveLength(4);
    expect(items[0]).toEqual({
      kind: "path",
      path: shapePath({ kind: "rect" }, 40, 40, 0),
      matrix: [1, 0, 0, 1, 50, 50],
      stroke: { color: "#ffffff", width: 0.1, dash: [1.6, 1.2] },
    });
  });

  it("draws gutters and marks black and at least 0.15 mm wide when the cut colour is white", () => {
    const template = gridTemplate();
    const [gutters] = cutLineItems(template, cut({ style: "gutters", color: "#FFFFFF", width: 0.1 }));
    expect(gutters.stroke).toEqual({ color: "#000000", width: 0.15 });
    const items = cutLineItems(template, cut({ style: "outline+marks", color: "#ffffff", width: 0.3 }));
    expect(items.slice(0, 4).every((item) => item.stroke?.color === "#ffffff")).toBe(true);
    expect(items[4].stroke).toEqual({ color: "#000000", width: 0.3 });
  });

  it("lays gutter lines across the page between the rows and columns, on the axes chosen", () => {
    const template = makeTemplate({ name: "G", page: { width: 100, height: 100 }, slots: [slot("a", 5, 5, 40), slot("b", 55, 5, 40), slot("c", 5, 55, 40)] });
    const both = cutLineItems(template, cut({ style: "gutters" }));
    expect(both).toHaveLength(1);
    expect(segments(both[0].path)).toEqual([
      [50, 0, 50, 100],
      [0, 50, 100, 50],
    ]);
    expect(segments(cutLineItems(template, cut({ style: "gutters", gutterAxes: "columns" }))[0].path)).toEqual([[50, 0, 50, 100]]);
    expect(segments(cutLineItems(template, cut({ style: "gutters", gutterAxes: "rows" }))[0].path)).toEqual([[0, 50, 100, 50]]);
  });

  it("sets marks outside the slot block at every distinct edge", () => {
    const template = makeTemplate({ name: "M", page: { width: 100, height: 100 }, slots: [slot("a", 10, 20, 30), slot("b", 40.03, 20, 30)] });
    const [marks] = cutLineItems(template, cut({ style: "marks", markGap: 1, markLength: 4 }));
    // x edges 10, 40 (40.03 is within 0.05 mm of it) and 70.03; y edges 20 and 50.
    expect(segments(marks.path)).toEqual([
      [10, 19, 10, 15],
      [10, 51, 10, 55],
      [40, 19, 40, 15],
      [40, 51, 40, 55],
      [70.03, 19, 70.03, 15],
      [70.03, 51, 70.03, 55],
      [9, 20, 5, 20],
      [71.03, 20, 75.03, 20],
      [9, 50, 5, 50],
      [71.03, 50, 75.03, 50],
    ]);
  });

  it("drops marks that clamping into the page leaves shorter than 0.8 mm", () => {
    // The slot's left edge is 0.3 mm from the page edge: the left marks keep only 0.3 - 0.2 mm.
    const template = makeTemplate({ name: "Edge", page: { width: 50, height: 50 }, slots: [slot("a", 0.3, 10, 30)] });
    const [marks] = cutLineItems(template, cut({ style: "marks", markGap: 0.2, markLength: 3 }));
    const rows = segments(marks.path);
    expect(rows.some(([x1, , x2]) => x1 < 0.3 && x2 < 0.3)).toBe(false);
    expect(rows).toContainEqual([30.5, 10, 33.5, 10]);
    expect(rows).toHaveLength(6);
  });

  it("crosses each slot's centre", () => {
    const [cross] = cutLineItems(makeTemplate({ name: "C", page: { width: 60, height: 60 }, slots: [slot("a", 5, 5, 10)] }), cut({ style: "center" }));
    expect(segments(cross.path)).toEqual([
      [4.2, 5, 5.8, 5],
      [5, 4.2, 5, 5.8],
    ]);
    expect(cross.matrix).toEqual([1, 0, 0, 1, 5, 5]);
  });

  it("cuts die-cut stickers around their photos and leaves out those without the photo's record", () => {
    const contour: Slot = { ...slot("a", 10, 10, 30), shape: { kind: "contour", border: 2 } };
    const other: Slot = { ...contour, id: "b", x: 50 };
    const template = makeTemplate({ name: "Stickers", page: { width: 100, height: 60 }, slots: [contour, other] });
    const meta = { ...photo("img_a", 400, 200), outline: { d: "M 0,0 L 400,0 L 400,200 L 0,200 Z", source: "alpha" as const } };
    const page: Page = {
      id: "pg",
      contents: { a: { ...emptySlotContent(), imageId: "img_a" }, b: { ...emptySlotContent(), imageId: "img_gone" } },
    };
    const items = cutLineItems(template, cut({ style: "outline" }), page, { img_a: meta });
    expect(items).toHaveLength(1);
    expect(items[0].matrix).toEqual([1, 0, 0, 1, 10, 10]);
    expect(items[0].path).not.toEqual(shapePath(contour.shape, 30, 30, 0));
    // Without a page (the blank template) both slots show their stand-in shape.
    expect(cutLineItems(template, cut({ style: "outline" }))).toHaveLength(2);
  });
});
