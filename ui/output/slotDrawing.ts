// One slot's content drawn in slot millimetres: its photo (cropped, turned, mirrored and
// colour-adjusted), background and text; die-cut (contour) slots draw their border and the
// photo inside its own outline. Also where a photo lands and the keys of equal slot pictures.
import type { ImageMeta, ImageSource } from "../projects/imageMeta";
import type { ContentAdjust, SlotContent } from "../projects/project";
import { contourPlacement, normaliseTurn, placedOutline } from "../templates/contourPlacement";
import { slotCutPath } from "../templates/contourCut";
import { isContourShape } from "../templates/contourShapes";
import { tracePath, type PathOp, type Rect } from "../templates/path";
import { shapePath } from "../templates/shapes";
import type { Slot, TextStyle } from "../templates/template";
import { createCanvas, releaseCanvas, type AnyContext2D } from "./canvas";
import { applyColorAdjust, colorAdjustIsNeutral, combineColorAdjust, type ColorAdjust } from "./colorAdjust";
import type { PhotoPlacement } from "./photoPlacement";
import { drawSlotText, layoutSlotText } from "./slotText";

/** Colour-adjusted photos are recoloured on a tile no longer than this (px). */
export const MAX_TILE_PX = 6000;
/** Contour slots clip and recolour this much beyond the bleed (mm), so the cut never shows an edge. */
export const CONTOUR_EXTRA_BLEED = 0.25;

export interface SlotDrawInput {
  slot: Slot;
  /** Millimetres. */
  bleed: number;
  content: SlotContent;
  /** Null while the photo is missing: the slot is drawn without it. */
  image: ImageSource | null;
  /** The template's default style. */
  textStyle: TextStyle;
  /** Resolution of the target. */
  pxPerMm: number;
  /** False: the caller clips; otherwise the slot clips itself to its shape. */
  clip?: boolean;
  /** Filled under everything. */
  underlay?: string | null;
  /** Millimetres added to the text padding (a button's face inset). */
  textInset?: number;
  /** The template's adjustment, combined with the content's. */
  colorAdjust?: ColorAdjust;
  /** The photo's record; contour slots need it. */
  meta?: ImageMeta | null;
}

/** The slot's box grown by the bleed, in slot coordinates. */
export function bleedBox(slot: Pick<Slot, "w" | "h">, bleed: number): Rect {
  return { x: -bleed, y: -bleed, w: slot.w + 2 * bleed, h: slot.h + 2 * bleed };
}

/** The area a slot's picture may cover: the bleed box, a little larger for contour slots. */
export function slotClipBox(slot: Pick<Slot, "w" | "h" | "shape">, bleed: number): Rect {
  return bleedBox(slot, isContourShape(slot.shape) ? bleed + CONTOUR_EXTRA_BLEED : bleed);
}

type BoxAdjust = Pick<ContentAdjust, "fit" | "zoom" | "offsetX" | "offsetY" | "rotation" | "flipH" | "flipV">;

const finiteOr = (value: number, fallback: number) => (Number.isFinite(value) ? value : fallback);

/** A photo of W × H pixels fitted into a box ("cover" fills it, "contain" shows it whole), then zoomed and shifted. */
export function boxPlacement(box: Rect, photoWidth: number, photoHeight: number, adjust: BoxAdjust): PhotoPlacement {
  const rotation = normaliseTurn(adjust.rotation);
  const sideways = Math.round(rotation / 90) % 2 === 1;
  const fittedW = Math.max(1e-9, sideways ? photoHeight : photoWidth);
  const fittedH = Math.max(1e-9, sideways ? photoWidth : photoHeight);
  const fitScale = (adjust.fit === "contain" ? Math.min : Math.max)(box.w / fittedW, box.h / fittedH);
  const scale = fitScale * Math.max(0.05, finiteOr(adjust.zoom, 1));
  return {
    cx: box.x + box.w / 2 + finiteOr(adjust.offsetX, 0) * box.w,
    cy: box.y + box.h / 2 + finiteOr(adjust.offsetY, 0) * box.h,
    scale,
    drawW: photoWidth * scale,
    drawH: photoHeight * scale,
    rotation,
    flipH: adjust.flipH === true,
    flipV: adjust.flipV === true,
  };
}

type PlacementMeta = Pick<ImageMeta, "id" | "width" | "height" | "outline">;

/** Where the slot's photo lands in slot mm. */
export function slotImagePlacement(slot: Pick<Slot, "w" | "h" | "shape">, bleed: number, adjust: ContentAdjust, meta: PlacementMeta): PhotoPlacement {
  if (isContourShape(slot.shape)) return contourPlacement(slot, adjust, meta);
  return boxPlacement(bleedBox(slot, bleed), meta.width, meta.height, adjust);
}

/** The placed photo's pixels per inch on paper. */
export function effectiveDpi(slot: Pick<Slot, "w" | "h" | "shape">, bleed: number, adjust: ContentAdjust, meta: PlacementMeta): number {
  return 25.4 / slotImagePlacement(slot, bleed, adjust, meta).scale;
}

/** Keys left out of an overlay (undefined) do not hide the layer below. */
function definedKeys(style: Partial<TextStyle> | undefined): Partial<TextStyle> {
  if (!style) return {};
  return Object.fromEntries(Object.entries(style).filter(([, value]) => value !== undefined)) as Partial<TextStyle>;
}

/** The template's style, overlaid by the slot's override and the content's own style. */
export function effectiveTextStyle(
  templateStyle: TextStyle,
  content: Pick<SlotContent, "text"> | null | undefined,
  slot: Pick<Slot, "text">,
): TextStyle {
  if (!content?.text) return templateStyle;
  return { ...templateStyle, ...definedKeys(slot.text), ...definedKeys(content.text.style) };
}

/** Equal keys draw equal pixels: everything a slot's own picture depends on. */
export function slotRasterKey(
  slot: Pick<Slot, "w" | "h" | "shape" | "text">,
  bleed: number,
  content: SlotContent | null | undefined,
  templateStyle: TextStyle,
): string {
  const text = content?.text;
  return JSON.stringify([
    slot.w,
    slot.h,
    slot.shape,
    bleed,
    content?.imageId ?? null,
    content?.adjust ?? null,
    content?.background ?? null,
    text ? [text.text, effectiveTextStyle(templateStyle, content, slot)] : null,
  ]);
}

function clipTo(context: AnyContext2D, path: readonly PathOp[]): void {
  context.beginPath();
  tracePath(context, path);
  context.clip();
}

function fillPath(context: AnyContext2D, path: readonly PathOp[], color: string): void {
  context.beginPath();
  tracePath(context, path);
  context.fillStyle = color;
  context.fill();
}

function fillBox(context: AnyContext2D, box: Rect, color: string): void {
  context.fillStyle = color;
  context.fillRect(box.x, box.y, box.w, box.h);
}

/** Draws the photo as placed; the context's transform maps slot mm to the target. */
export function drawPhoto(context: AnyContext2D, image: ImageSource, placement: PhotoPlacement): void {
  context.save();
  try {
    context.translate(placement.cx, placement.cy);
    if (placement.rotation !== 0) context.rotate((placement.rotation * Math.PI) / 180);
    if (placement.flipH || placement.flipV) context.scale(placement.flipH ? -1 : 1, placement.flipV ? -1 : 1);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = "high";
    context.drawImage(image.source, -placement.drawW / 2, -placement.drawH / 2, placement.drawW, placement.drawH);
  } finally {
    context.restore();
  }
}

/**
 * Draws the photo recoloured: the part inside `box` is drawn on a tile at about the target's
 * resolution (never longer than 6000 px), its pixels adjusted, and the tile drawn over the box.
 */
export function drawAdjustedPhoto(
  context: AnyContext2D,
  image: ImageSource,
  placement: PhotoPlacement,
  box: Rect,
  pxPerMm: number,
  adjust: Partial<ColorAdjust>,
): void {
  if (!(box.w > 0 && box.h > 0)) return;
  let t = Math.max(0.5, finiteOr(pxPerMm, 0.5));
  const longest = Math.max(box.w, box.h);
  if (longest * t > MAX_TILE_PX) t = MAX_TILE_PX / longest;
  // The cap holds exactly: side × (6000 ÷ side) can come out a hair above 6000 and round up.
  const tileSide = (side: number) => Math.max(1, Math.min(MAX_TILE_PX, Math.ceil(side * t)));
  const tile = createCanvas(tileSide(box.w), tileSide(box.h));
  try {
    const { canvas, context: tileContext } = tile;
    const sx = canvas.width / box.w;
    const sy = canvas.height / box.h;
    tileContext.setTransform(sx, 0, 0, sy, -box.x * sx, -box.y * sy);
    drawPhoto(tileContext, image, placement);
    const pixels = tileContext.getImageData(0, 0, canvas.width, canvas.height);
    applyColorAdjust(pixels.data, adjust);
    tileContext.putImageData(pixels, 0, 0);
    context.save();
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = "high";
    context.drawImage(canvas, box.x, box.y, box.w, box.h);
    context.restore();
  } finally {
    releaseCanvas(tile.canvas);
  }
}

// The photo, directly when the combined adjustment is neutral, else through a recoloured tile.
function paintPhoto(context: AnyContext2D, input: SlotDrawInput, image: ImageSource, placement: PhotoPlacement, tileBox: Rect): void {
  const colour = combineColorAdjust(input.colorAdjust, input.content.adjust);
  if (colorAdjustIsNeutral(colour)) drawPhoto(context, image, placement);
  else drawAdjustedPhoto(context, image, placement, tileBox, input.pxPerMm, colour);
}

function drawContourSlot(context: AnyContext2D, input: SlotDrawInput): void {
  const { slot, content, meta, image } = input;
  if (!content.imageId || !meta || meta.id !== content.imageId) return;
  const path = slotCutPath(slot, content, meta, input.bleed);
  context.save();
  try {
    if (input.clip !== false) clipTo(context, path);
    const border = content.background ?? (slot.shape.borderColor === undefined ? "#ffffff" : slot.shape.borderColor);
    if (border) fillPath(context, path, border);
    if (image) {
      const placement = contourPlacement(slot, content.adjust, meta);
      // The photo shows only inside its own outline; the border colour lies around it.
      const outline = placedOutline(slot, content.adjust, meta);
      if (outline) clipTo(context, outline);
      paintPhoto(context, input, image, placement, slotClipBox(slot, input.bleed));
    }
  } finally {
    context.restore();
  }
}

/**
 * Draws one slot's content. The context's transform maps slot mm (the unrotated slot's top
 * left at 0,0) to the target.
 */
export function drawSlot(context: AnyContext2D, input: SlotDrawInput): void {
  const { slot, content, image } = input;
  if (isContourShape(slot.shape)) {
    drawContourSlot(context, input);
    return;
  }
  const box = bleedBox(slot, input.bleed);
  context.save();
  try {
    if (input.underlay) fillBox(context, box, input.underlay);
    if (input.clip !== false) clipTo(context, shapePath(slot.shape, slot.w, slot.h, input.bleed));
    if (content.background) fillBox(context, box, content.background);
    if (image) paintPhoto(context, input, image, boxPlacement(box, image.width, image.height, content.adjust), box);
    const text = content.text?.text;
    if (text && /\S/.test(text)) {
      let style = effectiveTextStyle(input.textStyle, content, slot);
      if (input.textInset) style = { ...style, padding: style.padding + input.textInset };
      drawSlotText(context, layoutSlotText(text, style, slot.shape.kind, slot.w, slot.h), style, input.pxPerMm);
    }
  } finally {
    context.restore();
  }
}
