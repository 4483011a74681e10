import { describe, expect, it } from "vitest";
import type { Point } from "./matrix";
import { pointInPolygon, polygonArea, polygonDistance, rectsIntersect, segmentsCross } from "./polygon";

const square = (x: number, y: number, size: number): Point[] => [
  { x, y },
  { x: x + size, y },
  { x: x + size, y: y + size },
  { x, y: y + size },
];

describe("polygon tests", () => {
  it("find points inside by the even-odd rule", () => {
    expect(pointInPolygon({ x: 5, y: 5 }, square(0, 0, 10))).toBe(true);
    expect(pointInPolygon({ x: 15, y: 5 }, square(0, 0, 10))).toBe(false);
    // A bow tie: its crossing centre lies between the two lobes.
    const bowTie = [
      { x: 0, y: 0 },
      { x: 10, y: 10 },
      { x: 10, y: 0 },
      { x: 0, y: 10 },
    ];
    expect(pointInPolygon({ x: 9, y: 5 }, bowTie)).toBe(true);
    expect(pointInPolygon({ x: 5, y: 1 }, bowTie)).toBe(false);
  });

  it("measure area whatever the direction", () => {
    expect(polygonArea(square(3, 4, 10))).toBe(100);
    expect(polygonArea(square(3, 4, 10).reverse())).toBe(100);
    expect(polygonArea([{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 0, y: 3 }])).toBe(6);
    expect(polygonArea([])).toBe(0);
  });

  it("count only proper crossings of segments", () => {
    const p = (x: number, y: number) => ({ x, y });
    expect(segmentsCross(p(0, 0), p(10, 10), p(0, 10), p(10, 0))).toBe(true);
    expect(segmentsCross(p(0, 0), p(10, 0), p(5, 0), p(5, 5))).toBe(false);
    expect(segmentsCross(p(0, 0), p(10, 0), p(5, 0), p(15, 0))).toBe(false);
  });

  it.each([
    ["share an edge", square(0, 0, 10), square(10, 0, 10), 0],
    ["lie apart", square(0, 0, 10), square(15, 0, 10), 5],
    ["lie apart diagonally", square(0, 0, 10), square(13, 14, 10), 5],
    ["overlap", square(0, 0, 10), square(5, 5, 10), -1],
    ["nest", square(0, 0, 10), square(2, 2, 2), -1],
    ["nest the other way", square(2, 2, 2), square(0, 0, 10), -1],
  ])("give the distance of squares that %s", (_, a, b, distance) => {
    expect(polygonDistance(a, b)).toBeCloseTo(distance, 12);
    expect(polygonDistance(b, a)).toBeCloseTo(distance, 12);
  });

  it("find boxes that overlap, strictly unless a margin is given", () => {
    const a = { x: 0, y: 0, w: 10, h: 10 };
    expect(rectsIntersect(a, { x: 10, y: 0, w: 5, h: 5 })).toBe(false);
    expect(rectsIntersect(a, { x: 9.9, y: 0, w: 5, h: 5 })).toBe(true);
    expect(rectsIntersect(a, { x: 12, y: 0, w: 5, h: 5 }, 2.5)).toBe(true);
    expect(rectsIntersect(a, { x: 0, y: 12, w: 5, h: 5 }, 2)).toBe(false);
  });
});
