// Cut paths of contour (die-cut sticker) slots: the photo's outline as placed in the slot,
// grown by the sticker's border, nearby parts bridged, smoothed into cubic curves.
import { translateMatrix, type Matrix, type Point } from "./matrix";
import { flattenPath, transformPath, type PathOp, type Polygon, type Rect } from "./path";
import { polygonsBounds } from "./polygon";
import { shapePath } from "./shapes";
import { contourBorder, isContourShape } from "./contourShapes";
import { contourPlacement, contourZoom, parsedOutline, placementMatrix, type ContourSlot } from "./contourPlacement";
import { countComponents, dilateMask, erodeMask, fillHoles, rasterisePolygons, type Mask } from "./traceMask";
import { rectOutline } from "./traceOutline";
import { marchingSquares, orientRing, signedRingArea, simplifyRing, type Ring } from "./traceRings";
import type { ContentAdjust, ImageMeta, ImageOutline, SlotContent } from "./traceTypes";

/** Finest raster of a cut path, and its longest side. */
const MAX_PX_PER_MM = 8;
const MAX_RASTER_PX = 1000;
/** Bridging distances tried in turn until the parts join (mm). */
const BRIDGING_STEPS_MM = [1.5, 3, 6, 12];
const CUT_RING_TOLERANCE_PX = 0.6;
/** Turns sharper than this stay corners in a smoothed ring. */
const CORNER_COS = Math.cos((50 * Math.PI) / 180);
const CUBIC_SEGMENTS = 6;

/**
 * A closed cubic path through the ring's points. Where the ring turns by more than 50 degrees
 * the point stays a corner; elsewhere the curve passes it along the mean of its two edges.
 */
export function smoothRingPath(ring: readonly Point[]): PathOp[] {
  const n = ring.length;
  if (n === 0) return [];
  // Edge i runs from point i to point i + 1.
  const length = new Float64Array(n);
  const ux = new Float64Array(n);
  const uy = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const a = ring[i];
    const b = ring[(i + 1) % n];
    length[i] = Math.hypot(b.x - a.x, b.y - a.y);
    const divisor = length[i] || 1;
    ux[i] = (b.x - a.x) / divisor;
    uy[i] = (b.y - a.y) / divisor;
  }
  // Tangents arriving at and leaving each point.
  const inX = new Float64Array(n);
  const inY = new Float64Array(n);
  const outX = new Float64Array(n);
  const outY = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const before = (i + n - 1) % n;
    if (ux[before] * ux[i] + uy[before] * uy[i] < CORNER_COS) {
      inX[i] = ux[before];
      inY[i] = uy[before];
      outX[i] = ux[i];
      outY[i] = uy[i];
    } else {
      const sx = ux[before] + ux[i];
      const sy = uy[before] + uy[i];
      const divisor = Math.hypot(sx, sy) || 1;
      inX[i] = outX[i] = sx / divisor;
      inY[i] = outY[i] = sy / divisor;
    }
  }
  const path: PathOp[] = [{ t: "M", x: ring[0].x, y: ring[0].y }];
  for (let i = 0; i < n; i++) {
    const j = (i + 1) % n;
    const leave = Math.min(length[i], length[(i + n - 1) % n]) / 3;
    const arrive = Math.min(length[i], length[j]) / 3;
    path.push({
      t: "C",
      x1: ring[i].x + outX[i] * leave,
      y1: ring[i].y + outY[i] * leave,
      x2: ring[j].x - inX[j] * arrive,
      y2: ring[j].y - inY[j] * arrive,
      x: ring[j].x,
      y: ring[j].y,
    });
  }
  path.push({ t: "Z" });
  return path;
}

interface CutRaster {
  mask: Mask;
  width: number;
  height: number;
  /** Pixels per mm. */
  k: number;
  /** The slot position (mm) of the raster's top-left corner. */
  originX: number;
  originY: number;
}

function toPixels(polygons: readonly Polygon[], raster: Pick<CutRaster, "k" | "originX" | "originY">): Polygon[] {
  const { k, originX, originY } = raster;
  return polygons.map((polygon) => polygon.map((p) => ({ x: (p.x - originX) * k, y: (p.y - originY) * k })));
}

// The outline grown by the border on a raster; a bridging distance e > 0 also closes gaps
// narrower than about 2e (grown by b + e, then shrunk by e).
function cutRaster(outer: readonly Polygon[], extent: Rect, border: number, bridging: number): CutRaster {
  const longest = Math.max(extent.w, extent.h);
  const margin = border + bridging + 1;
  const k = Math.min(MAX_PX_PER_MM, MAX_RASTER_PX / (longest + 2 * margin));
  const width = Math.max(1, Math.ceil((extent.w + 2 * margin) * k));
  const height = Math.max(1, Math.ceil((extent.h + 2 * margin) * k));
  const raster = { k, originX: extent.x - margin, originY: extent.y - margin };
  let mask = rasterisePolygons(toPixels(outer, raster), width, height);
  mask = dilateMask(mask, width, height, (border + bridging) * k + 0.5);
  if (bridging > 0) mask = erodeMask(mask, width, height, bridging * k);
  mask = fillHoles(mask, width, height);
  return { mask, width, height, ...raster };
}

function smoothRing(ring: Ring): Ring {
  const n = ring.length;
  return ring.map((p, i) => {
    const before = ring[(i + n - 1) % n];
    const after = ring[(i + 1) % n];
    return { x: (before.x + 2 * p.x + after.x) / 4, y: (before.y + 2 * p.y + after.y) / 4 };
  });
}

// Rings of a cut mask in slot mm: specks under 1 mm² dropped, softened, simplified, oriented.
function cutRings(mask: Mask, raster: CutRaster, kind: "outer" | "hole"): Ring[] {
  const { k, originX, originY } = raster;
  const rings: Ring[] = [];
  for (const ring of marchingSquares(mask, raster.width, raster.height)) {
    if (Math.abs(signedRingArea(ring)) < k * k) continue;
    const simplified = simplifyRing(smoothRing(smoothRing(ring)), CUT_RING_TOLERANCE_PX);
    const inMm = simplified.map((p) => ({ x: p.x / k + originX, y: p.y / k + originY }));
    if (inMm.length >= 3) rings.push(orientRing(inMm, kind));
  }
  return rings;
}

interface PlacedShapes {
  outer: Polygon[];
  holes: Polygon[];
}

function placedShapes(outline: ImageOutline, matrix: Matrix): PlacedShapes {
  const flatten = (d: string) => flattenPath(transformPath(parsedOutline(d).path, matrix), CUBIC_SEGMENTS);
  return { outer: flatten(outline.d), holes: outline.holes !== undefined ? flatten(outline.holes) : [] };
}

function rasterCut(shapes: PlacedShapes, border: number): PathOp[] {
  const extent = polygonsBounds(shapes.outer)!; // callers pass at least one outer polygon
  const longest = Math.max(extent.w, extent.h);
  let raster = cutRaster(shapes.outer, extent, border, 0);
  for (const bridging of BRIDGING_STEPS_MM) {
    if (bridging > longest / 2 || countComponents(raster.mask, raster.width, raster.height) <= 1) break;
    raster = cutRaster(shapes.outer, extent, border, bridging);
  }
  const outer = cutRings(raster.mask, raster, "outer");
  let holes: Ring[] = [];
  if (shapes.holes.length > 0) {
    // Gaps keep the border's distance from their own edge; with no border nothing shrinks.
    const gapMask = rasterisePolygons(toPixels(shapes.holes, raster), raster.width, raster.height);
    holes = cutRings(erodeMask(gapMask, raster.width, raster.height, border * raster.k - 0.5), raster, "hole");
  }
  return [...outer, ...holes].flatMap(smoothRingPath);
}

function isQuarterTurn(degrees: number): boolean {
  const rest = degrees % 90;
  return Math.min(Math.abs(rest), 90 - Math.abs(rest)) < 1e-6;
}

const CUT_CACHE_LIMIT = 600;
const cutPaths = new Map<string, readonly PathOp[]>();

/** A 53-bit hash of a text (cyrb53), so that keys stay short however long the outline is. */
function textHash(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const ch = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ ch, 2654435761);
    h2 = Math.imul(h2 ^ ch, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
}

// Everything the cut path depends on. The outline's path data is keyed by its content, so a
// re-trace that moves points (whatever the length of its text) gives a new cut path.
function cutKey(slot: ContourSlot, adjust: ContentAdjust, meta: ImageMeta, border: number): string {
  const outline = meta.outline;
  return JSON.stringify([
    meta.id,
    meta.width,
    meta.height,
    outline?.source ?? null,
    outline ? `${outline.d.length}:${textHash(outline.d)}` : 0,
    outline?.holes ?? null,
    slot.w,
    slot.h,
    slot.shape.border ?? null,
    adjust.rotation,
    adjust.flipH,
    adjust.flipV,
    contourZoom(adjust.zoom),
    Math.round(border * 1000),
  ]);
}

/**
 * The cut path of a photo placed in a contour slot, in slot millimetres: its outline grown by
 * the border (mm). Cached: the same photo, slot and adjustment give the identical (frozen) list.
 */
export function contourCutPath(slot: ContourSlot, adjust: ContentAdjust, meta: ImageMeta, border: number): readonly PathOp[] {
  const b = Number.isFinite(border) ? Math.max(0, border) : 0;
  const key = cutKey(slot, adjust, meta, b);
  const cached = cutPaths.get(key);
  if (cached) return cached;

  const placement = contourPlacement(slot, adjust, meta);
  const matrix = placementMatrix(placement, meta.width, meta.height);
  // An outline without any polygon (only a damaged file carries one) counts as none.
  let shapes = meta.outline ? placedShapes(meta.outline, matrix) : null;
  if (shapes && shapes.outer.length === 0) shapes = null;
  const plain = !shapes || meta.outline?.source === "rect";

  let path: PathOp[];
  if (plain && isQuarterTurn(placement.rotation)) {
    // The drawn photo's box grown by the border, with corners of the border's radius.
    const sideways = Math.round(placement.rotation / 90) % 2 === 1;
    const a = placement.scale * (sideways ? meta.height : meta.width);
    const c = placement.scale * (sideways ? meta.width : meta.height);
    path = transformPath(
      shapePath({ kind: "roundRect", radius: b }, a + 2 * b, c + 2 * b),
      translateMatrix(placement.cx - a / 2 - b, placement.cy - c / 2 - b),
    );
  } else {
    path = rasterCut(shapes ?? placedShapes(rectOutline(meta.width, meta.height), matrix), b);
  }

  const frozen = Object.freeze(path.map((op) => Object.freeze(op)));
  if (cutPaths.size > CUT_CACHE_LIMIT) cutPaths.clear();
  cutPaths.set(key, frozen);
  return frozen;
}

/**
 * A slot's own cut path (slot-local mm, placed with the slot's transform): around the photo
 * for a contour slot holding one whose metadata is known, else the shape grown by the offset.
 */
export function slotCutPath(
  slot: ContourSlot,
  content: Pick<SlotContent, "imageId" | "adjust"> | null | undefined,
  meta: ImageMeta | null | undefined,
  offset = 0,
): readonly PathOp[] {
  if (isContourShape(slot.shape) && content?.imageId && meta) {
    return contourCutPath(slot, content.adjust, meta, contourBorder(slot.shape) + offset);
  }
  return shapePath(slot.shape, slot.w, slot.h, offset);
}
