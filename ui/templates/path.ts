// Paths as lists of move, line, cubic and close commands, in millimetres: transforms,
// exact bounds, flattening into polygons and drawing onto a canvas.
import { applyMatrix, type Matrix, type Point } from "./matrix";

export type PathOp =
  | { t: "M"; x: number; y: number }
  | { t: "L"; x: number; y: number }
  | { t: "C"; x1: number; y1: number; x2: number; y2: number; x: number; y: number }
  | { t: "Z" };

/** An implicitly closed polygon: the last point is not repeated. */
export type Polygon = Point[];

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** What a path needs of a canvas context (or of a Path2D). */
export type PathSink = Pick<CanvasPath, "moveTo" | "lineTo" | "bezierCurveTo" | "closePath">;

export function transformPath(path: readonly PathOp[], m: Matrix): PathOp[] {
  return path.map((op): PathOp => {
    if (op.t === "Z") return { t: "Z" };
    const end = applyMatrix(m, op);
    if (op.t !== "C") return { t: op.t, x: end.x, y: end.y };
    const c1 = applyMatrix(m, { x: op.x1, y: op.y1 });
    const c2 = applyMatrix(m, { x: op.x2, y: op.y2 });
    return { t: "C", x1: c1.x, y1: c1.y, x2: c2.x, y2: c2.y, x: end.x, y: end.y };
  });
}

/** Adds the path to the context's current path. */
export function tracePath(ctx: PathSink, path: readonly PathOp[]): void {
  for (const op of path) {
    if (op.t === "M") ctx.moveTo(op.x, op.y);
    else if (op.t === "L") ctx.lineTo(op.x, op.y);
    else if (op.t === "C") ctx.bezierCurveTo(op.x1, op.y1, op.x2, op.y2, op.x, op.y);
    else ctx.closePath();
  }
}

function cubicAt(p0: number, p1: number, p2: number, p3: number, t: number): number {
  const u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Parameters in (0, 1) where one coordinate of a cubic has a turning point.
function cubicExtremaParameters(p0: number, p1: number, p2: number, p3: number): number[] {
  const a = -p0 + 3 * p1 - 3 * p2 + p3;
  const b = 2 * (p0 - 2 * p1 + p2);
  const c = p1 - p0;
  // Thresholds relative to the coordinates: a curve far from the origin leaves rounding
  // noise in `a` that is not a real cubic term.
  const tiny = 1e-12 * Math.max(1, Math.abs(p0), Math.abs(p1), Math.abs(p2), Math.abs(p3));
  const roots: number[] = [];
  if (Math.abs(a) < tiny) {
    if (Math.abs(b) > tiny) roots.push(-c / b);
  } else {
    const disc = b * b - 4 * a * c;
    if (disc >= 0) {
      // The cancellation-free form of the quadratic formula: the textbook one loses the
      // small root entirely when `a` is small against `b`.
      const q = -0.5 * (b + (b < 0 ? -1 : 1) * Math.sqrt(disc));
      roots.push(q / a);
      if (q !== 0) roots.push(c / q);
    }
  }
  return roots.filter((t) => t > 0 && t < 1);
}

/** The exact bounding box of the path; {0, 0, 0, 0} for a path without points. */
export function pathBounds(path: readonly PathOp[]): Rect {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const add = (x: number, y: number) => {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  };
  let cx = 0;
  let cy = 0;
  let startX = 0;
  let startY = 0;
  for (const op of path) {
    if (op.t === "Z") {
      cx = startX;
      cy = startY;
      continue;
    }
    if (op.t === "C") {
      const ts = [
        ...cubicExtremaParameters(cx, op.x1, op.x2, op.x),
        ...cubicExtremaParameters(cy, op.y1, op.y2, op.y),
      ];
      for (const t of ts) add(cubicAt(cx, op.x1, op.x2, op.x, t), cubicAt(cy, op.y1, op.y2, op.y, t));
    }
    add(op.x, op.y);
    cx = op.x;
    cy = op.y;
    if (op.t === "M") {
      startX = op.x;
      startY = op.y;
    }
  }
  if (minX > maxX) return { x: 0, y: 0, w: 0, h: 0 };
  return { x: minX, y: minY, w: maxX - minX, h: maxY - minY };
}

/** The path as polygons, each cubic replaced by `segments` straight pieces. */
export function flattenPath(path: readonly PathOp[], segments = 12): Polygon[] {
  const n = Number.isFinite(segments) ? Math.max(1, Math.round(segments)) : 12;
  const polygons: Polygon[] = [];
  let current: Polygon = [];
  let cx = 0;
  let cy = 0;
  let startX = 0;
  let startY = 0;
  const finish = () => {
    if (current.length >= 2) polygons.push(current);
    current = [];
  };
  for (const op of path) {
    if (op.t === "M") {
      finish();
      current.push({ x: op.x, y: op.y });
      startX = cx = op.x;
      startY = cy = op.y;
    } else if (op.t === "L") {
      current.push({ x: op.x, y: op.y });
      cx = op.x;
      cy = op.y;
    } else if (op.t === "C") {
      for (let i = 1; i <= n; i++) {
        const t = i / n;
        current.push({ x: cubicAt(cx, op.x1, op.x2, op.x, t), y: cubicAt(cy, op.y1, op.y2, op.y, t) });
      }
      cx = op.x;
      cy = op.y;
    } else {
      finish();
      cx = startX;
      cy = startY;
    }
  }
  finish();
  return polygons;
}

/** Stretches the path onto the box (not proportionally); a path without area comes back as it was. */
export function fitPathToBox(path: readonly PathOp[], x: number, y: number, w: number, h: number): PathOp[] {
  const b = pathBounds(path);
  if (b.w <= 0 || b.h <= 0) return path.map((op) => ({ ...op }));
  const sx = w / b.w;
  const sy = h / b.h;
  return transformPath(path, [sx, 0, 0, sy, x - b.x * sx, y - b.y * sy]);
}
