import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { translateMatrix } from "./matrix";
import { fitPathToBox, flattenPath, pathBounds, tracePath, transformPath, type PathOp, type Rect } from "./path";
import { parseSvgPath } from "./svgPath";

const coordinate = fc.double({ min: -1000, max: 1000, noNaN: true });
const point = fc.record({ x: coordinate, y: coordinate });
const segment: fc.Arbitrary<PathOp> = fc.oneof(
  point.map(({ x, y }): PathOp => ({ t: "L", x, y })),
  fc.tuple(point, point, point).map(([c1, c2, p]): PathOp => ({ t: "C", x1: c1.x, y1: c1.y, x2: c2.x, y2: c2.y, x: p.x, y: p.y })),
  fc.constant<PathOp>({ t: "Z" }),
);
const path = fc
  .tuple(point, fc.array(segment, { minLength: 1, maxLength: 8 }))
  .map(([start, rest]): PathOp[] => [{ t: "M", x: start.x, y: start.y }, ...rest]);

// Every end point, and each cubic at many parameters.
function samplePath(p: PathOp[], steps: number): { x: number; y: number }[] {
  const points: { x: number; y: number }[] = [];
  let cx = 0;
  let cy = 0;
  let sx = 0;
  let sy = 0;
  const at = (a: number, b: number, c: number, d: number, t: number) =>
    (1 - t) ** 3 * a + 3 * (1 - t) ** 2 * t * b + 3 * (1 - t) * t * t * c + t ** 3 * d;
  for (const op of p) {
    if (op.t === "Z") {
      cx = sx;
      cy = sy;
      continue;
    }
    if (op.t === "C")
      for (let i = 1; i < steps; i++)
        points.push({ x: at(cx, op.x1, op.x2, op.x, i / steps), y: at(cy, op.y1, op.y2, op.y, i / steps) });
    points.push({ x: op.x, y: op.y });
    cx = op.x;
    cy = op.y;
    if (op.t === "M") [sx, sy] = [op.x, op.y];
  }
  return points;
}

function boxOfPoints(points: { x: number; y: number }[]): Rect {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}

describe("pathBounds", () => {
  it.each([
    ["M0 0 C0 10 10 10 10 0", { x: 0, y: 0, w: 10, h: 7.5 }],
    ["M0 0 C10 20 20 -20 30 0", { x: 0, y: -5.773502691896258, w: 30, h: 11.547005383792516 }],
    ["M5 5 L10 5 Z C0 0 0 0 5 5", { x: 1.25, y: 1.25, w: 8.75, h: 3.75 }],
    ["Z", { x: 0, y: 0, w: 0, h: 0 }],
  ])("of %s", (d, expected) => {
    const b = pathBounds(parseSvgPath(d));
    for (const key of ["x", "y", "w", "h"] as const) expect(b[key]).toBeCloseTo(expected[key], 9);
  });

  it("finds the turning point of a curve whose cubic term is only rounding noise", () => {
    const b = pathBounds([
      { t: "M", x: 0, y: 999.9999999997789 },
      { t: "C", x1: 0, y1: 0, x2: 0, y2: 0, x: 0, y: 999.9999999997804 },
    ]);
    expect(b.y).toBeCloseTo(250, 6);
  });

  it("of no path is empty", () => {
    expect(pathBounds([])).toEqual({ x: 0, y: 0, w: 0, h: 0 });
  });

  it("contains every flattened point and is as tight as the curve", () => {
    fc.assert(
      fc.property(path, (p) => {
        const b = pathBounds(p);
        const points = flattenPath(p, 32).flat();
        const eps = 1e-9 * 1000;
        for (const q of points) {
          expect(q.x).toBeGreaterThanOrEqual(b.x - eps);
          expect(q.x).toBeLessThanOrEqual(b.x + b.w + eps);
          expect(q.y).toBeGreaterThanOrEqual(b.y - eps);
          expect(q.y).toBeLessThanOrEqual(b.y + b.h + eps);
        }
        // Dense samples reach the exact box up to the sampling error.
        const sampled = boxOfPoints(samplePath(p, 2000));
        expect(sampled.x).toBeCloseTo(b.x, 1);
        expect(sampled.y).toBeCloseTo(b.y, 1);
        expect(sampled.w).toBeCloseTo(b.w, 1);
        expect(sampled.h).toBeCloseTo(b.h, 1);
      }),
    );
  });
});

describe("flattenPath", () => {
  it("splits at moves and closes and drops polygons of one point", () => {
    const polygons = flattenPath(parseSvgPath("M0 0 L1 0 M5 5 L6 6 Z L7 7 M9 9"));
    expect(polygons).toEqual([
      [
        { x: 0, y: 0 },
        { x: 1, y: 0 },
      ],
      [
        { x: 5, y: 5 },
        { x: 6, y: 6 },
      ],
    ]);
  });

  it("replaces a cubic by the given number of pieces, ending on its end point", () => {
    const [polygon] = flattenPath(parseSvgPath("M0 0 C0 10 10 10 10 0"), 4);
    expect(polygon).toHaveLength(5);
    expect(polygon[2]).toEqual({ x: 5, y: 7.5 });
    expect(polygon[4]).toEqual({ x: 10, y: 0 });
    expect(flattenPath(parseSvgPath("M0 0 C0 10 10 10 10 0"))[0]).toHaveLength(13);
  });

  it("starts a cubic after a close from the sub-path start", () => {
    const [, polygon] = flattenPath(parseSvgPath("M0 0 L10 0 L10 10 Z C0 0 0 0 0 0 L4 4"), 2);
    expect(polygon).toEqual([
      { x: 0, y: 0 },
      { x: 0, y: 0 },
      { x: 4, y: 4 },
    ]);
  });
});

describe("transformPath and fitPathToBox", () => {
  it("map every point and keep closes", () => {
    expect(transformPath(parseSvgPath("M0 0 C1 2 3 4 5 6 Z"), translateMatrix(10, 20))).toEqual([
      { t: "M", x: 10, y: 20 },
      { t: "C", x1: 11, y1: 22, x2: 13, y2: 24, x: 15, y: 26 },
      { t: "Z" },
    ]);
  });

  it("stretch a path onto a box and leave a path without area as it was", () => {
    const fitted = fitPathToBox(parseSvgPath("M10 10 L20 10 L20 30 Z"), 1, 2, 50, 10);
    expect(pathBounds(fitted)).toEqual({ x: 1, y: 2, w: 50, h: 10 });
    const line = parseSvgPath("M0 0 L10 0");
    expect(fitPathToBox(line, 0, 0, 5, 5)).toEqual(line);
  });
});

describe("tracePath", () => {
  it("hands each command to the context", () => {
    const calls: string[] = [];
    const ctx = {
      moveTo: (x: number, y: number) => calls.push(`moveTo ${x} ${y}`),
      lineTo: (x: number, y: number) => calls.push(`lineTo ${x} ${y}`),
      bezierCurveTo: (...v: number[]) => calls.push(`bezierCurveTo ${v.join(" ")}`),
      closePath: () => calls.push("closePath"),
    };
    tracePath(ctx, parseSvgPath("M1 2 L3 4 C5 6 7 8 9 10 Z"));
    expect(calls).toEqual(["moveTo 1 2", "lineTo 3 4", "bezierCurveTo 5 6 7 8 9 10", "closePath"]);
  });
});
