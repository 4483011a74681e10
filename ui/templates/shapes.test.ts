import { describe, expect, it } from "vitest";
import { pathBounds, type PathOp, type Rect } from "./path";
import { shapeAspect, shapeLabels, shapePath } from "./shapes";
import { parseSvgPath } from "./svgPath";
import type { Shape } from "./template";

function expectBox(actual: Rect, expected: Rect, digits = 9) {
  for (const key of ["x", "y", "w", "h"] as const) expect(actual[key]).toBeCloseTo(expected[key], digits);
}

const kinds = (path: PathOp[]) => path.map((op) => op.t).join("");

describe("shapePath", () => {
  it.each<[Shape, number, number, number, Rect]>([
    [{ kind: "circle" }, 10, 10, 0, { x: 0, y: 0, w: 10, h: 10 }],
    [{ kind: "circle" }, 20, 10, 0, { x: 0, y: 0, w: 20, h: 10 }],
    [{ kind: "circle" }, 10, 10, -6, { x: 6, y: 6, w: 0.01, h: 0.01 }],
    [{ kind: "rect" }, 10, 10, 2, { x: -2, y: -2, w: 14, h: 14 }],
    [{ kind: "roundRect", radius: 3 }, 30, 20, -1, { x: 1, y: 1, w: 28, h: 18 }],
    [{ kind: "polygon", sides: 5 }, 30, 20, 0, { x: 0, y: 0, w: 30, h: 20 }],
    [{ kind: "star", points: 7, innerRatio: 0.3 }, 30, 20, 0, { x: 0, y: 0, w: 30, h: 20 }],
    [{ kind: "heart" }, 30, 20, 0, { x: 0, y: 0, w: 30, h: 20 }],
    [{ kind: "path", d: "M10 10 L20 10 L15 40 Z" }, 30, 20, 1, { x: -1, y: -1, w: 32, h: 22 }],
    [{ kind: "contour" }, 40, 40, 0, { x: 0, y: 0, w: 40, h: 40 }],
  ])("fills the box: %j %s × %s offset %s", (shape, w, h, offset, box) => {
    expectBox(pathBounds(shapePath(shape, w, h, offset)), box);
  });

  it("draws an ellipse from its right-most point through the bottom", () => {
    const [move, first] = shapePath({ kind: "ellipse" }, 20, 10);
    expect(move).toEqual({ t: "M", x: 20, y: 5 });
    expect(first).toMatchObject({ t: "C", x: 10, y: 10 });
  });

  it("limits a corner radius to half the shorter side and draws radius 0 as a rectangle", () => {
    expect(shapePath({ kind: "roundRect", radius: 3 }, 4, 20)[0]).toEqual({ t: "M", x: 2, y: 0 });
    expect(kinds(shapePath({ kind: "roundRect", radius: 0 }, 4, 20))).toBe("MLLLZ");
    // Without a radius the corners are 3 mm.
    expect(shapePath({ kind: "roundRect" }, 40, 20)[0]).toEqual({ t: "M", x: 3, y: 0 });
  });

  it("rounds a placeholder sticker by twice its border", () => {
    expect(shapePath({ kind: "contour" }, 40, 40)[0]).toEqual({ t: "M", x: 6.35, y: 0 });
    expect(shapePath({ kind: "contour", border: 1 }, 40, 40, 1)[0]).toEqual({ t: "M", x: 2, y: -1 });
  });

  it("gives polygons and stars their vertices, the first one up", () => {
    const hexagon = shapePath({ kind: "polygon" }, 20, 20);
    expect(kinds(hexagon)).toBe("MLLLLLZ");
    expect(hexagon[0]).toMatchObject({ x: expect.closeTo(10, 9), y: expect.closeTo(0, 9) });
    expect(kinds(shapePath({ kind: "star" }, 20, 20))).toBe("M" + "L".repeat(9) + "Z");
    expect(kinds(shapePath({ kind: "polygon", sides: 2 }, 20, 20))).toBe("MLLZ");
  });

  it("draws a custom shape without usable data as the rectangle of its box", () => {
    for (const d of [undefined, "", "garbage", "M5 5"]) {
      const path = shapePath({ kind: "path", d }, 10, 20);
      if (d === "M5 5") expect(path).toEqual([{ t: "M", x: 5, y: 5 }]);
      else expect(path).toEqual(parseSvgPath("M0 0 L10 0 L10 20 L0 20 Z"));
    }
  });

  it("hands out its own copy of a cached path", () => {
    const shape: Shape = { kind: "path", d: "M5 5" };
    const path = shapePath(shape, 10, 10);
    (path[0] as { x: number }).x = 1;
    expect(shapePath(shape, 10, 10)[0]).toEqual({ t: "M", x: 5, y: 5 });
  });
});

describe("shapeAspect", () => {
  it.each<[Shape, number | null]>([
    [{ kind: "circle" }, 1],
    [{ kind: "heart" }, 1],
    [{ kind: "polygon", sides: 4, angle: 45 }, 1],
    [{ kind: "polygon" }, Math.sqrt(3) / 2],
    [{ kind: "path", d: "M0 0 L20 0 L20 10" }, 2],
    [{ kind: "path", d: "M0 0 L10 0" }, null],
    [{ kind: "path" }, null],
    [{ kind: "rect" }, null],
    [{ kind: "roundRect" }, null],
    [{ kind: "ellipse" }, null],
    [{ kind: "contour" }, null],
  ])("%j → %s", (shape, aspect) => {
    const result = shapeAspect(shape);
    if (aspect === null) expect(result).toBeNull();
    else expect(result).toBeCloseTo(aspect, 9);
  });

  it("of a star is wider than high", () => {
    expect(shapeAspect({ kind: "star" })).toBeGreaterThan(1);
  });
});

it("names every shape kind for users", () => {
  expect(shapeLabels.roundRect).toBe("Rounded rectangle");
  expect(shapeLabels.contour).toBe("Die-cut");
  expect(Object.keys(shapeLabels)).toHaveLength(9);
});
