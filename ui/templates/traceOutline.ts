// Tracing the subject of a picture: the opaque part of a picture with transparency, or what
// differs from a plain background. The result is recorded as the photo's outline.
import { scaleMatrix } from "./matrix";
import { transformPath } from "./path";
import { parseSvgPath, pathToSvg } from "./svgPath";
import { fillHoles, floodRegion, forEachEdgePixel, labelComponents, type Mask } from "./traceMask";
import { marchingSquares, orientRing, ringsToPathData, simplifyRing, type Ring } from "./traceRings";
import type { ImageOutline, TraceOptions, TracePoint } from "./traceTypes";

/** Alpha below this counts as transparent. */
const OPAQUE_ALPHA = 128;
/** Share of transparent pixels above which a picture traces by its transparency. */
const ALPHA_SHARE = 0.01;
/** Share of edge pixels that must look like the background when none was picked. */
const EDGE_BACKGROUND_SHARE = 0.9;
/** Smaller pieces are specks: at least this share of the picture (and 4 pixels). */
const SPECK_SHARE = 0.001;
/** Less subject than this share of the picture is no subject at all. */
const SUBJECT_SHARE = 0.002;
const RING_TOLERANCE_PX = 0.75;
const DEFAULT_TOLERANCE = 32;
const MAX_GAP_POINTS = 100;

/** RGBA bytes, 4 per pixel, row by row (as a canvas's image data holds them). */
export type Pixels = Uint8Array | Uint8ClampedArray;

/** The whole w × h picture as an outline of source "rect". */
export function rectOutline(width: number, height: number): ImageOutline {
  return { d: `M0 0L${width} 0L${width} ${height}L0 ${height}Z`, source: "rect" };
}

/** The outline with every coordinate multiplied by the factor; factor 1 gives the same outline. */
export function scaleOutline(outline: ImageOutline, factor: number): ImageOutline {
  if (factor === 1 || !(factor > 0) || !Number.isFinite(factor)) return outline;
  const scale = (d: string) => pathToSvg(transformPath(parseSvgPath(d), scaleMatrix(factor)));
  const scaled: ImageOutline = { d: scale(outline.d), source: outline.source };
  if (outline.holes !== undefined) scaled.holes = scale(outline.holes);
  return scaled;
}

/** The median colour of the picture's edges, sampled at most about 200 times per side: R, G, B, A. */
export function borderColour(rgba: Pixels, width: number, height: number): [number, number, number, number] {
  if (width < 1 || height < 1) return [0, 0, 0, 0];
  const sx = Math.max(1, Math.floor(width / 200));
  const sy = Math.max(1, Math.floor(height / 200));
  const samples: number[] = [];
  for (let x = 0; x < width; x += sx) samples.push(x, (height - 1) * width + x);
  for (let y = 0; y < height; y += sy) samples.push(y * width, y * width + width - 1);
  const colour: [number, number, number, number] = [0, 0, 0, 0];
  const values = new Uint8Array(samples.length);
  for (let channel = 0; channel < 4; channel++) {
    samples.forEach((pixel, k) => (values[k] = rgba[pixel * 4 + channel]));
    values.sort();
    colour[channel] = values[Math.floor(values.length / 2)];
  }
  return colour;
}

// The pixel under a point, or −1 when it lies outside the picture.
function pixelAt(point: TracePoint | undefined, width: number, height: number): number {
  if (!point) return -1;
  const x = Math.floor(point.x);
  const y = Math.floor(point.y);
  if (!(x >= 0 && x < width && y >= 0 && y < height)) return -1;
  return y * width + x;
}

interface Subject {
  source: "alpha" | "background";
  /** 1 where a pixel counts as background. */
  background: Mask;
  /** 1 for the subject's pixels. */
  subject: Mask;
}

// Which pixels are background and which are the subject; null when the picture has no plain
// background to tell them apart.
function findSubject(rgba: Pixels, width: number, height: number, options: TraceOptions): Subject | null {
  const n = width * height;
  const picked = pixelAt(options.background, width, height);
  let transparent = 0;
  for (let i = 0; i < n; i++) if (rgba[i * 4 + 3] < OPAQUE_ALPHA) transparent++;
  const alphaMode = picked >= 0 ? rgba[picked * 4 + 3] < OPAQUE_ALPHA : transparent > ALPHA_SHARE * n;
  const background = new Uint8Array(n);

  if (alphaMode) {
    const subject = new Uint8Array(n);
    for (let i = 0; i < n; i++) {
      const clear = rgba[i * 4 + 3] < OPAQUE_ALPHA;
      background[i] = clear ? 1 : 0;
      subject[i] = clear ? 0 : 1;
    }
    return { source: "alpha", background, subject };
  }

  const [r0, g0, b0] =
    picked >= 0 ? [rgba[picked * 4], rgba[picked * 4 + 1], rgba[picked * 4 + 2]] : borderColour(rgba, width, height);
  const tolerance = Number.isFinite(options.tolerance) ? (options.tolerance as number) : DEFAULT_TOLERANCE;
  for (let i = 0; i < n; i++) {
    const p = i * 4;
    const difference = Math.max(Math.abs(rgba[p] - r0), Math.abs(rgba[p + 1] - g0), Math.abs(rgba[p + 2] - b0));
    background[i] = difference <= tolerance || (picked >= 0 && rgba[p + 3] < OPAQUE_ALPHA) ? 1 : 0;
  }

  const reached = new Uint8Array(n);
  const queue = new Int32Array(n);
  let edge = 0;
  let edgeBackground = 0;
  let tail = 0;
  forEachEdgePixel(width, height, (i) => {
    edge++;
    if (!background[i]) return;
    edgeBackground++;
    reached[i] = 1;
    queue[tail++] = i;
  });
  // With no pick, the edge must look like a plain background for the tracing to mean anything.
  if (picked < 0 && edgeBackground < EDGE_BACKGROUND_SHARE * edge) return null;
  floodRegion(background, 1, width, height, reached, queue, 0, tail);
  const subject = new Uint8Array(n);
  for (let i = 0; i < n; i++) subject[i] = reached[i] ? 0 : 1;
  return { source: "background", background, subject };
}

// The subject without specks; null when too little of it is left.
function keepLargeComponents(subject: Mask, width: number, height: number): Mask | null {
  const n = width * height;
  const { labels, count } = labelComponents(subject, width, height, new Int32Array(n));
  const sizes = new Int32Array(count);
  for (let i = 0; i < n; i++) if (labels[i] >= 0) sizes[labels[i]]++;
  const least = Math.max(4, SPECK_SHARE * n);
  const kept = new Uint8Array(n);
  let keptPixels = 0;
  for (let i = 0; i < n; i++) {
    if (labels[i] >= 0 && sizes[labels[i]] >= least) {
      kept[i] = 1;
      keptPixels++;
    }
  }
  return keptPixels < SUBJECT_SHARE * n ? null : kept;
}

function outlineRings(mask: Mask, width: number, height: number, kind: "outer" | "hole"): Ring[] {
  return marchingSquares(mask, width, height)
    .map((ring) => simplifyRing(ring, RING_TOLERANCE_PX))
    .filter((ring) => ring.length >= 3)
    .map((ring) => orientRing(ring, kind));
}

// The gaps marked by the hole points: enclosed background regions of the kept subject.
function gapMask(
  options: TraceOptions,
  found: Subject,
  kept: Mask,
  width: number,
  height: number,
): Mask | null {
  const points = (options.holes ?? []).slice(0, MAX_GAP_POINTS);
  if (points.length === 0) return null;
  const n = width * height;
  const reached = new Uint8Array(n);
  const queue = new Int32Array(n);
  const marked = new Uint8Array(n);
  let any = false;
  for (const point of points) {
    const seed = pixelAt(point, width, height);
    if (seed < 0 || reached[seed] || !found.background[seed]) continue;
    reached[seed] = 1;
    queue[0] = seed;
    const size = floodRegion(found.background, 1, width, height, reached, queue, 0, 1);
    let touchesEdge = false;
    for (let k = 0; k < size && !touchesEdge; k++) {
      const x = queue[k] % width;
      const y = (queue[k] - x) / width;
      touchesEdge = x === 0 || y === 0 || x === width - 1 || y === height - 1;
    }
    if (touchesEdge) continue;
    for (let k = 0; k < size; k++) marked[queue[k]] = 1;
    any = true;
  }
  if (!any) return null;
  const gaps = fillHoles(marked, width, height);
  for (let i = 0; i < n; i++) if (!kept[i]) gaps[i] = 0;
  return gaps;
}

/**
 * The outline of the picture's subject, in the picture's pixels. RGBA bytes, 4 per pixel, row
 * by row. A picture without a usable subject gives the "rect" outline of the whole picture.
 */
export function traceOutline(
  rgba: Pixels,
  width: number,
  height: number,
  options: TraceOptions = {},
): ImageOutline {
  const w = Number.isFinite(width) ? Math.max(0, Math.floor(width)) : 0;
  const h = Number.isFinite(height) ? Math.max(0, Math.floor(height)) : 0;
  if (w * h === 0) return rectOutline(Math.max(1, w), Math.max(1, h));
  // Too few bytes for the size given: nothing trustworthy to trace.
  if (rgba.length < w * h * 4) return rectOutline(w, h);

  const found = findSubject(rgba, w, h, options);
  if (!found) return rectOutline(w, h);
  const kept = keepLargeComponents(fillHoles(found.subject, w, h), w, h);
  if (!kept) return rectOutline(w, h);
  const outer = outlineRings(kept, w, h, "outer");
  if (outer.length === 0) return rectOutline(w, h);

  const outline: ImageOutline = { d: ringsToPathData(outer), source: found.source };
  const gaps = gapMask(options, found, kept, w, h);
  const holes = gaps ? outlineRings(gaps, w, h, "hole") : [];
  if (holes.length > 0) return { d: outline.d, holes: ringsToPathData(holes), source: found.source };
  return outline;
}
