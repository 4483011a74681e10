// Rings from masks and back to path data: marching squares, Douglas–Peucker simplification
// and orientation. A ring is a closed list of points whose first point is not repeated.
import type { Point } from "./matrix";
import type { PathOp } from "./path";
import { polygonToPath } from "./shapes";
import { pathToSvg } from "./svgPath";
import type { Mask } from "./traceMask";

export type Ring = Point[];

/**
 * The boundaries of the mask as closed rings in pixel units. The mask is surrounded by one
 * unset pixel and sampled at pixel centres; every vertex is the midpoint between the centres
 * of two 4-adjacent pixels, one set and one unset. In a saddle cell the two set samples stay
 * joined (set pixels are 8-connected). Midpoints are numbered in row order of the surrounded
 * grid (per sample: towards the right neighbour, then towards the lower one), and each ring
 * starts at its lowest-numbered midpoint.
 */
export function marchingSquares(mask: Mask, width: number, height: number): Ring[] {
  if (width <= 0 || height <= 0) return [];
  const W = width + 2;
  const H = height + 2;
  const grid = new Uint8Array(W * H);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) grid[(y + 1) * W + x + 1] = mask[y * width + x] ? 1 : 0;
  }
  // Midpoint 2s lies between sample s and its right neighbour, 2s + 1 between s and the one below.
  const pointOf = (m: number): Point => {
    const s = m >> 1;
    const i = s % W;
    const j = (s - i) / W;
    return m & 1 ? { x: i - 0.5, y: j } : { x: i, y: j - 0.5 };
  };
  // The cell whose top-left sample is c joins the entering midpoint to this one.
  const partner = (c: number, entering: number): number => {
    const tl = grid[c];
    const tr = grid[c + 1];
    const bl = grid[c + W];
    const br = grid[c + W + 1];
    const top = 2 * c;
    const bottom = 2 * (c + W);
    const left = 2 * c + 1;
    const right = 2 * (c + 1) + 1;
    if (tl === br && tr === bl && tl !== tr) {
      // Saddle: cut off the two unset corners so that the set diagonal stays connected.
      const pairs = tl ? [top, right, left, bottom] : [top, left, bottom, right];
      const at = pairs.indexOf(entering);
      return pairs[at ^ 1];
    }
    if (entering !== top && tl !== tr) return top;
    if (entering !== right && tr !== br) return right;
    if (entering !== bottom && bl !== br) return bottom;
    return left;
  };
  // The two cells that share midpoint m: above and below it, or left and right of it.
  const otherCell = (m: number, from: number): number => {
    const s = m >> 1;
    const first = m & 1 ? s - 1 : s - W;
    return from === s ? first : s;
  };

  const visited = new Uint8Array(2 * W * H);
  const rings: Ring[] = [];
  const end = W * (H - 1);
  for (let s = 0; s < end; s++) {
    for (let m = 2 * s; m <= 2 * s + 1; m++) {
      if (visited[m] || grid[s] === grid[m & 1 ? s + W : s + 1]) continue;
      const ring: Ring = [];
      let cell = m >> 1;
      let current = m;
      do {
        visited[current] = 1;
        ring.push(pointOf(current));
        const next = partner(cell, current);
        cell = otherCell(next, cell);
        current = next;
      } while (current !== m);
      if (ring.length >= 3) rings.push(ring);
    }
  }
  return rings;
}

/**
 * Douglas–Peucker with fixed end points: a point stays when it lies farther than the tolerance
 * from the chord of the run it splits. Fewer than 3 points come back unchanged.
 */
export function simplifyPolyline(points: readonly Point[], tolerance: number): Point[] {
  const n = points.length;
  if (n < 3) return points.slice();
  const keep = new Uint8Array(n);
  keep[0] = 1;
  keep[n - 1] = 1;
  const stack: number[] = [0, n - 1];
  while (stack.length > 0) {
    const j = stack.pop()!;
    const i = stack.pop()!;
    const a = points[i];
    const b = points[j];
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    // Two coinciding end points: every point counts as at distance 0 from them.
    const length = Math.hypot(dx, dy) || 1;
    const c = b.x * a.y - b.y * a.x;
    let farthest = -1;
    let greatest = -1;
    for (let k = i + 1; k < j; k++) {
      const distance = Math.abs(dy * points[k].x - dx * points[k].y + c) / length;
      if (distance > greatest) {
        greatest = distance;
        farthest = k;
      }
    }
    if (farthest >= 0 && greatest > tolerance) {
      keep[farthest] = 1;
      stack.push(i, farthest, farthest, j);
    }
  }
  return points.filter((_, k) => keep[k] === 1);
}

/**
 * Simplifies a closed ring as two runs split at the point farthest from the first one, so that
 * both ends of each run are real corners. Rings of fewer than 4 points come back unchanged.
 */
export function simplifyRing(ring: readonly Point[], tolerance: number): Ring {
  const n = ring.length;
  if (n < 4) return ring.slice();
  const first = ring[0];
  let k = 0;
  let greatest = -1;
  for (let i = 0; i < n; i++) {
    const d = (ring[i].x - first.x) ** 2 + (ring[i].y - first.y) ** 2;
    if (d > greatest) {
      greatest = d;
      k = i;
    }
  }
  const there = simplifyPolyline(ring.slice(0, k + 1), tolerance);
  const back = simplifyPolyline([...ring.slice(k), first], tolerance);
  return [...there.slice(0, -1), ...back.slice(0, -1)];
}

/** ½Σ(xᵢ₋₁ + xᵢ)(yᵢ₋₁ − yᵢ): positive for a ring that runs counter-clockwise on screen (y down). */
export function signedRingArea(ring: readonly Point[]): number {
  let sum = 0;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    sum += (ring[j].x + ring[i].x) * (ring[j].y - ring[i].y);
  }
  return sum / 2;
}

/** Outer rings get a positive signed area, hole rings a negative one (reversed copy when needed). */
export function orientRing(ring: Ring, kind: "outer" | "hole"): Ring {
  const area = signedRingArea(ring);
  const wrong = kind === "outer" ? area < 0 : area > 0;
  return wrong ? ring.slice().reverse() : ring;
}

/** Each ring as one M, L for its other points, and Z. */
export function ringsToPath(rings: readonly Ring[]): PathOp[] {
  return rings.flatMap((ring) => polygonToPath(ring));
}

export function ringsToPathData(rings: readonly Ring[]): string {
  return pathToSvg(ringsToPath(rings));
}
