// The outline of every slot shape kind in its box, in slot-local millimetres: the slot's
// unrotated top-left corner is (0, 0).
import type { Point } from "./matrix";
import { fitPathToBox, pathBounds, type PathOp } from "./path";
import { parsePathCached } from "./svgPath";
import type { Shape, ShapeKind } from "./template";

export const shapeLabels: Readonly<Record<ShapeKind, string>> = {
  circle: "Circle",
  ellipse: "Oval",
  rect: "Rectangle",
  roundRect: "Rounded rectangle",
  polygon: "Polygon",
  star: "Star",
  heart: "Heart",
  path: "Custom shape",
  contour: "Die-cut",
};

/** The white border of a die-cut sticker around its photo's outline. */
export const defaultContourBorder = 3.175;

/** Bounds 10..90 by 10..90: a natural aspect of 1. */
export const heartPathData = "M 50,30 A 20,20 0,0,1 90,30 Q 90,60 50,90 Q 10,60 10,30 A 20,20 0,0,1 50,30 Z";

/** Handle length of a cubic that draws a quarter of a circle of radius 1. */
export const CIRCLE_K = 0.5522847498307936;

/** Starts at the right-most point and runs through the bottom first. */
export function ellipsePath(cx: number, cy: number, rx: number, ry: number): PathOp[] {
  const kx = rx * CIRCLE_K;
  const ky = ry * CIRCLE_K;
  return [
    { t: "M", x: cx + rx, y: cy },
    { t: "C", x1: cx + rx, y1: cy + ky, x2: cx + kx, y2: cy + ry, x: cx, y: cy + ry },
    { t: "C", x1: cx - kx, y1: cy + ry, x2: cx - rx, y2: cy + ky, x: cx - rx, y: cy },
    { t: "C", x1: cx - rx, y1: cy - ky, x2: cx - kx, y2: cy - ry, x: cx, y: cy - ry },
    { t: "C", x1: cx + kx, y1: cy - ry, x2: cx + rx, y2: cy - ky, x: cx + rx, y: cy },
    { t: "Z" },
  ];
}

export function rectPath(x: number, y: number, w: number, h: number): PathOp[] {
  return [
    { t: "M", x, y },
    { t: "L", x: x + w, y },
    { t: "L", x: x + w, y: y + h },
    { t: "L", x, y: y + h },
    { t: "Z" },
  ];
}

/** A rectangle with quarter-circle corners; the radius is limited to half the shorter side. */
export function roundRectPath(x: number, y: number, w: number, h: number, radius: number): PathOp[] {
  const r = Math.max(0, Math.min(radius, w / 2, h / 2));
  if (!(r > 1e-6)) return rectPath(x, y, w, h);
  const o = r * CIRCLE_K;
  return [
    { t: "M", x: x + r, y },
    { t: "L", x: x + w - r, y },
    { t: "C", x1: x + w - r + o, y1: y, x2: x + w, y2: y + r - o, x: x + w, y: y + r },
    { t: "L", x: x + w, y: y + h - r },
    { t: "C", x1: x + w, y1: y + h - r + o, x2: x + w - r + o, y2: y + h, x: x + w - r, y: y + h },
    { t: "L", x: x + r, y: y + h },
    { t: "C", x1: x + r - o, y1: y + h, x2: x, y2: y + h - r + o, x, y: y + h - r },
    { t: "L", x, y: y + r },
    { t: "C", x1: x, y1: y + r - o, x2: x + r - o, y2: y, x: x + r, y },
    { t: "Z" },
  ];
}

/** Vertices on the unit circle; with angle 0 the first one points up. */
export function regularPolygonPoints(sides: number, angle: number): Point[] {
  const n = Math.max(3, Math.round(sides));
  const points: Point[] = [];
  for (let i = 0; i < n; i++) {
    const theta = ((angle - 90 + (i * 360) / n) * Math.PI) / 180;
    points.push({ x: Math.cos(theta), y: Math.sin(theta) });
  }
  return points;
}

/** 2n vertices, alternately on the unit circle and at the inner radius. */
export function starPoints(points: number, innerRatio: number, angle: number): Point[] {
  const n = Math.max(3, Math.round(points));
  const vertices: Point[] = [];
  for (let i = 0; i < 2 * n; i++) {
    const theta = ((angle - 90 + (i * 180) / n) * Math.PI) / 180;
    const radius = i % 2 === 0 ? 1 : innerRatio;
    vertices.push({ x: radius * Math.cos(theta), y: radius * Math.sin(theta) });
  }
  return vertices;
}

export function polygonToPath(points: readonly Point[]): PathOp[] {
  if (points.length === 0) return [];
  const [first, ...rest] = points;
  return [{ t: "M", x: first.x, y: first.y }, ...rest.map((p): PathOp => ({ t: "L", x: p.x, y: p.y })), { t: "Z" }];
}

// A shape field as a finite number, or the drawing default.
function field(value: number | undefined, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function polygonShapePoints(shape: Shape): Point[] {
  return regularPolygonPoints(field(shape.sides, 6), field(shape.angle, 0));
}

function starShapePoints(shape: Shape): Point[] {
  return starPoints(field(shape.points, 5), field(shape.innerRatio, 0.5), field(shape.angle, 0));
}

function customPath(shape: Shape): readonly PathOp[] | null {
  if (typeof shape.d !== "string" || !shape.d) return null;
  const path = parsePathCached(shape.d);
  return path.length > 0 ? path : null;
}

/**
 * The shape's outline in a w × h box, grown by `offset` on every side (shrunk when negative).
 * Slot-local: the box's top-left corner is (0, 0).
 */
export function shapePath(shape: Shape, w: number, h: number, offset = 0): PathOp[] {
  // 0 - offset rather than -offset: no -0 in the coordinates of an unchanged box.
  const left = 0 - offset;
  const top = left;
  const W = Math.max(0.01, w + 2 * offset);
  const H = Math.max(0.01, h + 2 * offset);
  switch (shape.kind) {
    case "circle":
    case "ellipse":
      return ellipsePath(left + W / 2, top + H / 2, W / 2, H / 2);
    case "roundRect":
      return roundRectPath(left, top, W, H, Math.max(0, field(shape.radius, 3) + offset));
    case "polygon":
      return fitPathToBox(polygonToPath(polygonShapePoints(shape)), left, top, W, H);
    case "star":
      return fitPathToBox(polygonToPath(starShapePoints(shape)), left, top, W, H);
    case "heart":
      return fitPathToBox(parsePathCached(heartPathData), left, top, W, H);
    case "path": {
      const custom = customPath(shape);
      return custom ? fitPathToBox(custom, left, top, W, H) : rectPath(left, top, W, H);
    }
    case "contour":
      // Stands in for the sticker until its photo's outline is known.
      return roundRectPath(left, top, W, H, Math.max(0, 2 * field(shape.border, defaultContourBorder) + offset));
    default:
      return rectPath(left, top, W, H);
  }
}

/** The shape's natural width / height, or null when any aspect suits it. */
export function shapeAspect(shape: Shape): number | null {
  const aspectOf = (path: readonly PathOp[]) => {
    const b = pathBounds(path);
    return b.h === 0 ? null : b.w / b.h;
  };
  switch (shape.kind) {
    case "circle":
    case "heart":
      return 1;
    case "polygon":
      return aspectOf(polygonToPath(polygonShapePoints(shape)));
    case "star":
      return aspectOf(polygonToPath(starShapePoints(shape)));
    case "path":
      return typeof shape.d === "string" && shape.d ? aspectOf(parsePathCached(shape.d)) : null;
    default:
      return null;
  }
}
