// Where a photo sits in a contour slot: its outline's box fitted into the room inside the
// sticker's border and centred in the slot, turned and mirrored as the content asks.
import type { PhotoPlacement } from "../output/photoPlacement";
import {
  composeMatrices,
  rotateMatrix,
  scaleMatrix,
  translateMatrix,
  type Matrix,
} from "./matrix";
import { pathBounds, transformPath, type PathOp, type Rect } from "./path";
import { parseSvgPath } from "./svgPath";
import type { Slot } from "./template";
import { contourBorder } from "./contourShapes";
import type { ContentAdjust, ImageMeta } from "./traceTypes";

/** What placement and cutting read of a slot. */
export type ContourSlot = Pick<Slot, "w" | "h" | "shape">;

export interface ParsedOutline {
  path: readonly PathOp[];
  bounds: Rect;
}

const PARSED_OUTLINE_LIMIT = 300;
const parsedOutlines = new Map<string, ParsedOutline>();

/** Outline path data parsed once, with its exact bounds; shared and frozen. */
export function parsedOutline(d: string): ParsedOutline {
  let parsed = parsedOutlines.get(d);
  if (!parsed) {
    if (parsedOutlines.size > PARSED_OUTLINE_LIMIT) parsedOutlines.clear();
    const path = Object.freeze(parseSvgPath(d).map((op) => Object.freeze(op)));
    parsed = Object.freeze({ path, bounds: Object.freeze(pathBounds(path)) });
    parsedOutlines.set(d, parsed);
  }
  return parsed;
}

/** The box of the photo's outline in its pixels, or the whole photo when the outline has no area. */
export function outlineBounds(meta: ImageMeta): Rect {
  if (meta.outline) {
    const { bounds } = parsedOutline(meta.outline.d);
    if (bounds.w > 0 && bounds.h > 0) return { ...bounds };
  }
  return { x: 0, y: 0, w: meta.width, h: meta.height };
}

/** Degrees reduced to [0, 360); anything not finite counts as 0. */
export function normaliseTurn(degrees: number): number {
  if (!Number.isFinite(degrees)) return 0;
  const turn = ((degrees % 360) + 360) % 360;
  return turn >= 360 ? 0 : turn;
}

/** A contour slot's zoom: between 0.05 and 1 (a sticker's photo can only shrink). */
export function contourZoom(zoom: number): number {
  return Number.isFinite(zoom) ? Math.min(1, Math.max(0.05, zoom)) : 1;
}

/** The photo in a contour slot; the content's fit and offsets play no part there. */
export function contourPlacement(slot: ContourSlot, adjust: ContentAdjust, meta: ImageMeta): PhotoPlacement {
  const border = contourBorder(slot.shape);
  const roomW = Math.max(0.1, slot.w - 2 * border);
  const roomH = Math.max(0.1, slot.h - 2 * border);
  const box = outlineBounds(meta);
  const rotation = normaliseTurn(adjust.rotation);
  const theta = (rotation * Math.PI) / 180;
  const cos = Math.cos(theta);
  const sin = Math.sin(theta);
  const turnedW = Math.max(1e-6, box.w * Math.abs(cos) + box.h * Math.abs(sin));
  const turnedH = Math.max(1e-6, box.w * Math.abs(sin) + box.h * Math.abs(cos));
  const scale = Math.min(roomW / turnedW, roomH / turnedH) * contourZoom(adjust.zoom);
  const flipH = adjust.flipH === true;
  const flipV = adjust.flipV === true;
  // The outline box's centre, as an offset from the photo's centre, lands on the slot's centre.
  let dx = (box.x + box.w / 2 - meta.width / 2) * scale;
  let dy = (box.y + box.h / 2 - meta.height / 2) * scale;
  if (flipH) dx = -dx;
  if (flipV) dy = -dy;
  return {
    cx: slot.w / 2 - (dx * cos - dy * sin),
    cy: slot.h / 2 - (dx * sin + dy * cos),
    scale,
    drawW: meta.width * scale,
    drawH: meta.height * scale,
    rotation,
    flipH,
    flipV,
  };
}

/** Photo pixels to slot millimetres. */
export function placementMatrix(placement: PhotoPlacement, photoWidth: number, photoHeight: number): Matrix {
  const { scale } = placement;
  return composeMatrices(
    translateMatrix(-photoWidth / 2, -photoHeight / 2),
    scaleMatrix(placement.flipH ? -scale : scale, placement.flipV ? -scale : scale),
    rotateMatrix(placement.rotation),
    translateMatrix(placement.cx, placement.cy),
  );
}

/** The outline, then its holes, placed in the slot; null for a photo without a traced outline. */
export function placedOutline(slot: ContourSlot, adjust: ContentAdjust, meta: ImageMeta): PathOp[] | null {
  const outline = meta.outline;
  if (!outline || outline.source === "rect") return null;
  const matrix = placementMatrix(contourPlacement(slot, adjust, meta), meta.width, meta.height);
  const path = [...parsedOutline(outline.d).path];
  if (outline.holes !== undefined) path.push(...parsedOutline(outline.holes).path);
  return transformPath(path, matrix);
}
