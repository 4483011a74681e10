// Raster masks: w × h bytes row by row (index y·w + x), 1 for set and 0 for unset. Component
// labelling, hole filling, rasterising rings, distances, growing and shrinking. Floods use
// preallocated 32-bit queues, never recursion or per-pixel objects.
import type { Point } from "./matrix";

export type Mask = Uint8Array;

/** Stands for "no set pixel at all" in squared distances. */
const FAR = 1e20;

/**
 * Visits every pixel reachable through 4-neighbours whose mask value is `pass`, starting from
 * the pixels queued in `queue[start..tail)` (already marked in `reached`). Returns the new tail:
 * `queue[start..tail)` then lists the region in visiting order.
 */
export function floodRegion(
  mask: Mask,
  pass: number,
  width: number,
  height: number,
  reached: Uint8Array,
  queue: Int32Array,
  start: number,
  tail: number,
): number {
  const n = width * height;
  const visit = (j: number) => {
    if (!reached[j] && mask[j] === pass) {
      reached[j] = 1;
      queue[tail++] = j;
    }
  };
  for (let head = start; head < tail; head++) {
    const i = queue[head];
    const x = i % width;
    if (x > 0) visit(i - 1);
    if (x < width - 1) visit(i + 1);
    if (i >= width) visit(i - width);
    if (i < n - width) visit(i + width);
  }
  return tail;
}

/** Calls `visit` once for every pixel of the picture's edge (first and last rows and columns). */
export function forEachEdgePixel(width: number, height: number, visit: (index: number) => void): void {
  if (width <= 0 || height <= 0) return;
  for (let x = 0; x < width; x++) visit(x);
  if (height > 1) for (let x = 0; x < width; x++) visit((height - 1) * width + x);
  for (let y = 1; y < height - 1; y++) {
    visit(y * width);
    if (width > 1) visit(y * width + width - 1);
  }
}

export interface Components {
  /** One per pixel: −1 for unset pixels, else the component number from 0. */
  labels: Int32Array;
  count: number;
}

/** 4-connected components in pixel order; `work` (w × h integers) is the flood's queue. */
export function labelComponents(mask: Mask, width: number, height: number, work: Int32Array): Components {
  const n = width * height;
  const labels = new Int32Array(n).fill(-1);
  const queue = work.length >= n ? work : new Int32Array(n);
  const reached = new Uint8Array(n);
  let count = 0;
  for (let seed = 0; seed < n; seed++) {
    if (mask[seed] !== 1 || reached[seed]) continue;
    reached[seed] = 1;
    queue[0] = seed;
    const size = floodRegion(mask, 1, width, height, reached, queue, 0, 1);
    for (let k = 0; k < size; k++) labels[queue[k]] = count;
    count++;
  }
  return { labels, count };
}

export function countComponents(mask: Mask, width: number, height: number): number {
  return labelComponents(mask, width, height, new Int32Array(width * height)).count;
}

/** A new mask with every pixel set that the picture's border cannot reach through unset pixels. */
export function fillHoles(mask: Mask, width: number, height: number): Mask {
  const n = width * height;
  const reached = new Uint8Array(n);
  const queue = new Int32Array(n);
  let tail = 0;
  forEachEdgePixel(width, height, (i) => {
    if (!mask[i] && !reached[i]) {
      reached[i] = 1;
      queue[tail++] = i;
    }
  });
  floodRegion(mask, 0, width, height, reached, queue, 0, tail);
  const out = new Uint8Array(n);
  for (let i = 0; i < n; i++) out[i] = reached[i] ? 0 : 1;
  return out;
}

/**
 * A new mask of the pixels whose centres lie inside the rings (even-odd rule), each ring closed
 * by its last-to-first edge. Rings are in pixel units: pixel (x, y) covers [x, x+1] × [y, y+1].
 */
export function rasterisePolygons(rings: readonly (readonly Point[])[], width: number, height: number): Mask {
  const out = new Uint8Array(Math.max(0, width * height));
  if (width <= 0 || height <= 0) return out;
  // An edge crosses the line through row r's centres when exactly one end lies strictly below it.
  const crossRow = (a: Point, b: Point, line: number) => a.y > line !== b.y > line;
  const rowRange = (a: Point, b: Point): [number, number] => {
    const low = Math.min(a.y, b.y);
    const high = Math.max(a.y, b.y);
    // One row of slack on each side; the exact test decides.
    return [Math.max(0, Math.ceil(low - 0.5) - 1), Math.min(height - 1, Math.ceil(high - 0.5))];
  };
  const edges = (visit: (a: Point, b: Point) => void) => {
    for (const ring of rings) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        const a = ring[j];
        const b = ring[i];
        if (a.y !== b.y && Number.isFinite(a.x + a.y + b.x + b.y)) visit(a, b);
      }
    }
  };
  // Crossings per row in one flat array: count, then fill.
  const starts = new Int32Array(height + 1);
  edges((a, b) => {
    const [r0, r1] = rowRange(a, b);
    for (let r = r0; r <= r1; r++) if (crossRow(a, b, r + 0.5)) starts[r + 1]++;
  });
  for (let r = 0; r < height; r++) starts[r + 1] += starts[r];
  const xs = new Float64Array(starts[height]);
  const fill = starts.slice(0, height);
  edges((a, b) => {
    const [r0, r1] = rowRange(a, b);
    for (let r = r0; r <= r1; r++) {
      const line = r + 0.5;
      if (crossRow(a, b, line)) xs[fill[r]++] = a.x + ((line - a.y) * (b.x - a.x)) / (b.y - a.y);
    }
  });
  for (let r = 0; r < height; r++) {
    const row = xs.subarray(starts[r], starts[r + 1]);
    if (row.length < 2) continue;
    row.sort();
    for (let k = 0; k + 1 < row.length; k += 2) {
      const from = Math.max(0, Math.ceil(row[k] - 0.5));
      const to = Math.min(width - 1, Math.floor(row[k + 1] - 0.5));
      if (from <= to) out.fill(1, r * width + from, r * width + to + 1);
    }
  }
  return out;
}

// The exact squared distance transform of one line by the lower envelope of parabolas
// (Felzenszwalb and Huttenlocher): f holds the input, d receives the output.
function distanceLine(f: Float64Array, n: number, d: Float64Array, v: Int32Array, z: Float64Array): void {
  let k = 0;
  v[0] = 0;
  z[0] = -FAR;
  z[1] = FAR;
  for (let q = 1; q < n; q++) {
    const fq = f[q] + q * q;
    let s = (fq - (f[v[k]] + v[k] * v[k])) / (2 * q - 2 * v[k]);
    while (s <= z[k]) {
      k--;
      s = (fq - (f[v[k]] + v[k] * v[k])) / (2 * q - 2 * v[k]);
    }
    k++;
    v[k] = q;
    z[k] = s;
    z[k + 1] = FAR;
  }
  k = 0;
  for (let q = 0; q < n; q++) {
    while (z[k + 1] < q) k++;
    const dq = q - v[k];
    d[q] = dq * dq + f[v[k]];
  }
}

/** Squared Euclidean distance of each pixel to the nearest set pixel (10²⁰ when none is set). */
export function distanceTransform(mask: Mask, width: number, height: number): Float64Array {
  const grid = new Float64Array(Math.max(0, width * height));
  for (let i = 0; i < grid.length; i++) grid[i] = mask[i] ? 0 : FAR;
  const longest = Math.max(width, height, 1);
  const f = new Float64Array(longest);
  const d = new Float64Array(longest);
  const v = new Int32Array(longest);
  const z = new Float64Array(longest + 1);
  for (let x = 0; x < width; x++) {
    for (let y = 0; y < height; y++) f[y] = grid[y * width + x];
    distanceLine(f, height, d, v, z);
    for (let y = 0; y < height; y++) grid[y * width + x] = d[y];
  }
  for (let y = 0; y < height; y++) {
    const row = y * width;
    for (let x = 0; x < width; x++) f[x] = grid[row + x];
    distanceLine(f, width, d, v, z);
    for (let x = 0; x < width; x++) grid[row + x] = d[x];
  }
  return grid;
}

/** A new mask grown by the radius (in pixels); a copy when the radius is not positive. */
export function dilateMask(mask: Mask, width: number, height: number, radius: number): Mask {
  if (!(radius > 0)) return mask.slice(0, width * height);
  const distance = distanceTransform(mask, width, height);
  const limit = radius * radius;
  const out = new Uint8Array(distance.length);
  for (let i = 0; i < out.length; i++) out[i] = distance[i] <= limit ? 1 : 0;
  return out;
}

function complement(mask: Mask, n: number): Mask {
  const out = new Uint8Array(n);
  for (let i = 0; i < n; i++) out[i] = mask[i] ? 0 : 1;
  return out;
}

/** A new mask shrunk by the radius (in pixels); a copy when the radius is not positive. */
export function erodeMask(mask: Mask, width: number, height: number, radius: number): Mask {
  if (!(radius > 0)) return mask.slice(0, width * height);
  const n = width * height;
  return complement(dilateMask(complement(mask, n), width, height, radius), n);
}
