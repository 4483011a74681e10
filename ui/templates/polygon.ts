// Tests on polygons and boxes: inside, area, distance and overlap.
import type { Point } from "./matrix";
import type { Polygon, Rect } from "./path";

/** Even-odd rule. */
export function pointInPolygon(point: Point, polygon: readonly Point[]): boolean {
  let inside = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const pi = polygon[i];
    const pj = polygon[j];
    if (pi.y > point.y !== pj.y > point.y && point.x < ((pj.x - pi.x) * (point.y - pi.y)) / (pj.y - pi.y) + pi.x) {
      inside = !inside;
    }
  }
  return inside;
}

/** The enclosed area, whatever the direction of the vertices. */
export function polygonArea(polygon: readonly Point[]): number {
  let sum = 0;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    sum += (polygon[j].x + polygon[i].x) * (polygon[j].y - polygon[i].y);
  }
  return Math.abs(sum) / 2;
}

function cross(a: Point, b: Point, c: Point): number {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

/** True when the segments cross properly; touching or collinear segments do not cross. */
export function segmentsCross(p1: Point, p2: Point, p3: Point, p4: Point): boolean {
  return cross(p1, p2, p3) * cross(p1, p2, p4) < 0 && cross(p3, p4, p1) * cross(p3, p4, p2) < 0;
}

export function pointSegmentDistanceSq(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSq = dx * dx + dy * dy;
  let t = lengthSq === 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq;
  t = Math.max(0, Math.min(1, t));
  const fx = a.x + t * dx - p.x;
  const fy = a.y + t * dy - p.y;
  return fx * fx + fy * fy;
}

function edges(polygon: readonly Point[]): [Point, Point][] {
  return polygon.map((p, i) => [p, polygon[(i + 1) % polygon.length]]);
}

/** The least distance between the outlines, or −1 when the polygons overlap (touching gives 0). */
export function polygonDistance(a: Polygon, b: Polygon): number {
  if (a.length === 0 || b.length === 0) return Infinity;
  const edgesA = edges(a);
  const edgesB = edges(b);
  for (const [p1, p2] of edgesA) {
    for (const [p3, p4] of edgesB) if (segmentsCross(p1, p2, p3, p4)) return -1;
  }
  if (pointInPolygon(a[0], b) || pointInPolygon(b[0], a)) return -1;
  let least = Infinity;
  for (const p of a) for (const [s, e] of edgesB) least = Math.min(least, pointSegmentDistanceSq(p, s, e));
  for (const p of b) for (const [s, e] of edgesA) least = Math.min(least, pointSegmentDistanceSq(p, s, e));
  return Math.sqrt(least);
}

/** Strict overlap of two boxes, each grown by the margin; boxes that merely touch do not intersect. */
export function rectsIntersect(a: Rect, b: Rect, margin = 0): boolean {
  return (
    a.x - margin < b.x + b.w && a.x + a.w + margin > b.x && a.y - margin < b.y + b.h && a.y + a.h + margin > b.y
  );
}

/** The box around every finite point of the polygons; null when they hold none. */
export function polygonsBounds(polygons: readonly (readonly Point[])[]): Rect | null {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const polygon of polygons) {
    for (const p of polygon) {
      if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) continue;
      minX = Math.min(minX, p.x);
      minY = Math.min(minY, p.y);
      maxX = Math.max(maxX, p.x);
      maxY = Math.max(maxY, p.y);
    }
  }
  return minX === Infinity ? null : { x: minX, y: minY, w: maxX - minX, h: maxY - minY };
}
