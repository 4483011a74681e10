import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { flattenPath, type PathOp } from "./path";
import { arcToCubics, parsePathCached, parseSvgPath, pathToSvg } from "./svgPath";

const coordinate = fc.double({ min: -1000, max: 1000, noNaN: true });

const pathOp: fc.Arbitrary<PathOp> = fc.oneof(
  fc.record({ t: fc.constantFrom("M" as const, "L" as const), x: coordinate, y: coordinate }),
  fc.record({
    t: fc.constant("C" as const),
    x1: coordinate,
    y1: coordinate,
    x2: coordinate,
    y2: coordinate,
    x: coordinate,
    y: coordinate,
  }),
  fc.constant({ t: "Z" as const }),
);

function rounded(path: PathOp[]): PathOp[] {
  const round = (v: number) => Math.round(v * 10000) / 10000 + 0;
  return path.map((op) => Object.fromEntries(Object.entries(op).map(([k, v]) => [k, typeof v === "number" ? round(v) : v])) as PathOp);
}

function ops(text: string): string {
  return parseSvgPath(text)
    .map((op) => op.t)
    .join("");
}

function end(path: PathOp[]): { x: number; y: number } {
  const last = path[path.length - 1];
  if (last.t === "Z") throw new Error("ends in Z");
  return { x: last.x, y: last.y };
}

describe("pathToSvg", () => {
  it("writes compact data with 4 decimals", () => {
    const square: PathOp[] = [
      { t: "M", x: 0, y: 0 },
      { t: "L", x: 1, y: 0 },
      { t: "L", x: 1, y: 1 },
      { t: "L", x: 0, y: 1 },
      { t: "Z" },
    ];
    expect(pathToSvg(square)).toBe("M0 0L1 0L1 1L0 1Z");
    expect(pathToSvg([{ t: "M", x: -0.00001, y: 1 / 3 }])).toBe("M0 0.3333");
    expect(pathToSvg([{ t: "C", x1: -1.5, y1: 2, x2: 3, y2: -4, x: 5.00005, y: 6 }])).toBe("C-1.5 2 3 -4 5.0001 6");
  });

  it("reads back through parseSvgPath to the written precision", () => {
    fc.assert(
      fc.property(fc.array(pathOp, { maxLength: 12 }), (path) => {
        expect(parseSvgPath(pathToSvg(path))).toEqual(rounded(path));
      }),
    );
  });
});

describe("parseSvgPath", () => {
  it.each([
    ["M0 0 L10 0 10 10 Z", "MLLZ"],
    ["M0 0 Z 5 5", "MZ"],
    ["10 10 M0 0 L5 5", "ML"],
    ["M0 0 L10", "M"],
    ["M 10 L 5 5", "L"],
    ["M0 0 H10 V10 h-10 v-10 z", "MLLLLZ"],
    ["", ""],
    ["M0 0 L1e400 0 L5 5", "ML"],
  ])("%j gives %s", (text, kinds) => {
    expect(ops(text)).toBe(kinds);
  });

  it("repeats a relative move as relative lines", () => {
    expect(parseSvgPath("m1 1 2 0 0 2z")).toEqual([
      { t: "M", x: 1, y: 1 },
      { t: "L", x: 3, y: 1 },
      { t: "L", x: 3, y: 3 },
      { t: "Z" },
    ]);
  });

  it("returns to the sub-path start after a close", () => {
    expect(parseSvgPath("M5 5 L10 5 Z l1 1")).toEqual([
      { t: "M", x: 5, y: 5 },
      { t: "L", x: 10, y: 5 },
      { t: "Z" },
      { t: "L", x: 6, y: 6 },
    ]);
  });

  it("reads horizontal, vertical and packed numbers", () => {
    expect(parseSvgPath("M1-2H5V-3.5.5")).toEqual([
      { t: "M", x: 1, y: -2 },
      { t: "L", x: 5, y: -2 },
      { t: "L", x: 5, y: -3.5 },
      { t: "L", x: 5, y: 0.5 },
    ]);
  });

  it("reflects the last cubic control point for S and starts from the current point otherwise", () => {
    expect(parseSvgPath("M0 0 C0 10 10 10 10 0 S20 -10 20 0")[2]).toEqual({ t: "C", x1: 10, y1: -10, x2: 20, y2: -10, x: 20, y: 0 });
    expect(parseSvgPath("M0 0 L5 0 S10 10 10 0")[2]).toEqual({ t: "C", x1: 5, y1: 0, x2: 10, y2: 10, x: 10, y: 0 });
    expect(parseSvgPath("M0 0 c0 10 10 10 10 0 s10 -10 10 0")[2]).toEqual({ t: "C", x1: 10, y1: -10, x2: 20, y2: -10, x: 20, y: 0 });
  });

  it("raises quadratics to cubics and reflects their control point for T", () => {
    const [, q, t] = parseSvgPath("M0 0 Q15 30 30 0 T60 0");
    expect(q).toEqual({ t: "C", x1: 10, y1: 20, x2: 20, y2: 20, x: 30, y: 0 });
    // The reflected control is (45, -30).
    expect(t).toEqual({ t: "C", x1: 40, y1: -20, x2: 50, y2: -20, x: 60, y: 0 });
    const [, , plainT] = parseSvgPath("M0 0 L30 0 T60 0");
    expect(plainT).toEqual({ t: "C", x1: 30, y1: 0, x2: 40, y2: 0, x: 60, y: 0 });
  });

  it("does not reflect a control point across a command of another kind", () => {
    const [, , , s] = parseSvgPath("M0 0 C0 10 10 10 10 0 L20 0 S30 10 30 0");
    expect(s).toMatchObject({ x1: 20, y1: 0 });
    const [, , , t] = parseSvgPath("M0 0 Q15 30 30 0 L40 0 T60 0");
    expect(t).toMatchObject({ x1: 40, y1: 0 });
  });

  it("reads a half circle as two cubics ending exactly at the arc's end", () => {
    const path = parseSvgPath("M0 0 A10 10 0 1 1 20 0");
    expect(path.map((op) => op.t).join("")).toBe("MCC");
    expect(end(path)).toEqual({ x: 20, y: 0 });
  });

  it("reads arc flags written together", () => {
    const path = parseSvgPath("M0 0 a5 5 0 015 5");
    expect(end(path)).toEqual({ x: 5, y: 5 });
    // large 0, sweep 1 from (0,0) to (5,5): a quarter turn about (0, 5).
    expect(path).toHaveLength(2);
    for (const polygon of flattenPath(path, 16))
      for (const p of polygon) expect(Math.hypot(p.x, p.y - 5)).toBeCloseTo(5, 2);
  });

  it("keeps arcs and other commands apart in arc data", () => {
    expect(ops("M0 0 a5 5 0 015 5 l10 0 A1 1 0 1 0 30 5z")).toBe("MCLCCZ");
  });
});

describe("arcToCubics", () => {
  // From (0, 0) to (10, 10) with radius 10 the centre is (0, 10) or (10, 0).
  it.each([
    [false, true, { x: 0, y: 10 }, 1],
    [false, false, { x: 10, y: 0 }, 1],
    [true, true, { x: 10, y: 0 }, 3],
    [true, false, { x: 0, y: 10 }, 3],
  ])("large %s sweep %s turns about %o in %s cubics", (large, sweep, centre, count) => {
    const cubics = arcToCubics(0, 0, 10, 10, 0, large, sweep, 10, 10);
    expect(cubics).toHaveLength(count);
    expect(end(cubics)).toEqual({ x: 10, y: 10 });
    const path: PathOp[] = [{ t: "M", x: 0, y: 0 }, ...cubics];
    for (const p of flattenPath(path, 10)[0]) expect(Math.hypot(p.x - centre.x, p.y - centre.y)).toBeCloseTo(10, 2);
  });

  it("grows radii that are too small to reach the end point", () => {
    const cubics = arcToCubics(0, 0, 1, 1, 0, false, true, 20, 0);
    expect(cubics).toHaveLength(2);
    for (const p of flattenPath([{ t: "M", x: 0, y: 0 }, ...cubics], 10)[0])
      expect(Math.hypot(p.x - 10, p.y)).toBeCloseTo(10, 2);
    // Sweep 1 runs the positive way: through y < 0 from (0, 0) to (20, 0) about (10, 0).
    expect(cubics[0]).toMatchObject({ x: expect.closeTo(10, 9), y: expect.closeTo(-10, 9) });
  });

  it("turns the ellipse by its x-axis rotation", () => {
    // An ellipse with radii 20 × 10 turned 90°: tall, so from (0,0) to (0,40) is its long diameter.
    const cubics = arcToCubics(0, 0, 20, 10, 90, false, true, 0, 40);
    const path: PathOp[] = [{ t: "M", x: 0, y: 0 }, ...cubics];
    for (const p of flattenPath(path, 10)[0]) {
      // Centre (0, 20), half axes 10 across and 20 down.
      expect((p.x / 10) ** 2 + ((p.y - 20) / 20) ** 2).toBeCloseTo(1, 2);
    }
  });

  it("draws a line for a zero radius or no length", () => {
    expect(arcToCubics(0, 0, 0, 5, 0, false, true, 10, 0)).toEqual([{ t: "L", x: 10, y: 0 }]);
    expect(arcToCubics(3, 3, 5, 5, 0, false, true, 3, 3)).toEqual([{ t: "L", x: 3, y: 3 }]);
  });

  it("takes negative radii as positive", () => {
    expect(arcToCubics(0, 0, -10, -10, 0, false, true, 10, 10)).toEqual(arcToCubics(0, 0, 10, 10, 0, false, true, 10, 10));
  });
});

describe("parsePathCached", () => {
  it("parses each text once and shares a frozen result", () => {
    const first = parsePathCached("M0 0 L3 4");
    expect(parsePathCached("M0 0 L3 4")).toBe(first);
    expect(first).toEqual(parseSvgPath("M0 0 L3 4"));
    expect(Object.isFrozen(first) && Object.isFrozen(first[0])).toBe(true);
  });

  it("starts again once it holds more than 200 texts", () => {
    const first = parsePathCached("M0 0 L1 1");
    for (let i = 0; i < 201; i++) parsePathCached(`M${i} 0 L0 0`);
    expect(parsePathCached("M0 0 L1 1")).not.toBe(first);
  });
});
