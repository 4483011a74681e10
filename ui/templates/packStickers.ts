// Lays die-cut stickers out on sheets by their cut outlines: largest first, each as high up the
// sheet as it goes, trying every turn the template allows and keeping the best of a few passes.
import { newId } from "../app/helpers";
import type { ImageMeta } from "../projects/imageMeta";
import type { PlacedItem, SlotContent } from "../projects/project";
import { slotCutPath } from "./contourCut";
import { outlineBounds } from "./contourPlacement";
import { contourBorder, isContourShape } from "./contourShapes";
import { applyMatrix, type Point } from "./matrix";
import { halfCellDiagonal, maskOfPolygons, packCellsPerMm, packScaleFor, PackSheet, type PackMask } from "./packMask";
import { flattenPath, type PathOp } from "./path";
import { rectsIntersect } from "./polygon";
import { registrationKeepOut } from "./registrationMarks";
import { slotTransform } from "./slots";
import type { Shape, Slot, Template, TurnMode } from "./template";

export interface PackInput {
  content: SlotContent;
  image: ImageMeta;
}

export interface PackResult {
  sheets: PlacedItem[][];
  unplaced: number;
}

export interface PackOptions {
  /** false: fill only the existing sheets, never open a new one. */
  newSheets?: boolean;
}

/** Extra room kept around every outline beyond the rasterisation error. */
const EDGE_ALLOWANCE = 0.2;
const CURVE_SEGMENTS = 6;

/** The room that covers the rasterisation error of both neighbours on a grid of this scale. */
export function packClearanceFor(cellsPerMm: number): number {
  return halfCellDiagonal(cellsPerMm) + 2 * EDGE_ALLOWANCE;
}

/** The clearance on the usual grid (coarser grids of very large pages use more). */
export const packClearance = packClearanceFor(packCellsPerMm);

export function turnRotations(turn: TurnMode | string): number[] {
  const every = (step: number) => Array.from({ length: 360 / step }, (_, i) => i * step);
  if (turn === "none") return [0];
  if (turn === "quarter") return every(90);
  if (turn === "eighth") return every(45);
  return every(15);
}

/** The rotation sets tried in turn; a looser set must do strictly better to win. */
export function turnTiers(turn: TurnMode | string): string[] {
  if (turn === "eighth") return ["quarter", "eighth"];
  if (turn === "any") return ["quarter", "eighth", "any"];
  return [turn];
}

type Sizing = { generator: NonNullable<Template["generator"]> };

/** A sticker's box in mm: its turned outline fitted into the target size less the border, plus the border. */
export function stickerSize(template: Sizing, content: Pick<SlotContent, "adjust" | "size">, image: ImageMeta): { w: number; h: number } {
  const gen = template.generator;
  const b = isContourShape(gen.shape) ? contourBorder(gen.shape) : 0;
  const W = content.size ?? gen.itemW;
  const H = content.size ?? gen.itemH;
  const o = outlineBounds(image);
  const theta = ((content.adjust.rotation || 0) * Math.PI) / 180;
  const cos = Math.abs(Math.cos(theta));
  const sin = Math.abs(Math.sin(theta));
  const dw = Math.max(1e-6, o.w * cos + o.h * sin);
  const dh = Math.max(1e-6, o.w * sin + o.h * cos);
  const p = Math.max(0, Math.min((W - 2 * b) / dw, (H - 2 * b) / dh));
  return { w: Math.max(0.5, dw * p + 2 * b), h: Math.max(0.5, dh * p + 2 * b) };
}

export interface StickerMasks {
  rotation: number;
  /** The cut outline with the clearance: what must land on free cells. */
  body: PackMask;
  /** The outline grown by the gap as well: what a placed sticker takes. */
  halo: PackMask;
}

type Sticker = { w: number; h: number; shape: Shape };

function placedPolygons(path: readonly PathOp[], box: Parameters<typeof slotTransform>[0]): Point[][] {
  const m = slotTransform(box);
  return flattenPath(path, CURVE_SEGMENTS).map((ring) => ring.map((p) => applyMatrix(m, p)));
}

/** Body and halo masks of a sticker for each rotation the turn mode allows. */
export function stickerMasks(
  sticker: Sticker,
  content: SlotContent,
  image: ImageMeta | null | undefined,
  gap: number,
  turn: TurnMode | string,
  cellsPerMm = 2,
): StickerMasks[] {
  const clearance = packClearanceFor(cellsPerMm);
  const body = slotCutPath(sticker, content, image, clearance);
  const halo = slotCutPath(sticker, content, image, gap + clearance);
  return turnRotations(turn).map((rotation) => {
    const box = { x: 0, y: 0, w: sticker.w, h: sticker.h, rotation };
    return {
      rotation,
      body: maskOfPolygons(placedPolygons(body, box), cellsPerMm),
      halo: maskOfPolygons(placedPolygons(halo, box), cellsPerMm),
    };
  });
}

type Sheet = PackSheet<PlacedItem>;

interface Pass {
  sheets: Sheet[];
  unplaced: number;
}

const round4 = (v: number) => Math.round(v * 1e4) / 1e4;

/** The base sheet: cells outside the usable area or reaching into a registration keep-out are taken. */
function baseSheet(template: Template, bleed: number, k: number): Sheet {
  const gen = template.generator!;
  const { width, height } = template.page;
  const g = bleed + halfCellDiagonal(k) + EDGE_ALLOWANCE;
  const left = gen.margins.left + g;
  const top = gen.margins.top + g;
  const right = width - gen.margins.right - g;
  const bottom = height - gen.margins.bottom - g;
  const keepOut = registrationKeepOut(template);
  return PackSheet.create<PlacedItem>(Math.floor(width * k), Math.floor(height * k), (col, row) => {
    const cx = (col + 0.5) / k;
    const cy = (row + 0.5) / k;
    if (cx < left || cx > right || cy < top || cy > bottom) return true;
    if (!keepOut.length) return false;
    const cell = { x: col / k, y: row / k, w: 1 / k, h: 1 / k };
    return keepOut.some((r) => rectsIntersect(cell, r));
  });
}

/** Best placement of any of the masks on a sheet: lowest bottom edge, then leftmost, then earlier rotation. */
function bestPlacement(sheet: Sheet, masks: readonly StickerMasks[]): { X: number; Y: number; masks: StickerMasks } | null {
  let best: { X: number; Y: number; masks: StickerMasks } | null = null;
  for (const m of masks) {
    const at = sheet.fit(m.body);
    if (!at) continue;
    if (!best) {
      best = { ...at, masks: m };
      continue;
    }
    const bottom = at.Y + m.body.h;
    const bestBottom = best.Y + best.masks.body.h;
    if (bottom < bestBottom || (bottom === bestBottom && at.X < best.X)) best = { ...at, masks: m };
  }
  return best;
}

function better(a: Pass, b: Pass): boolean {
  if (a.unplaced !== b.unplaced) return a.unplaced < b.unplaced;
  if (a.sheets.length !== b.sheets.length) return a.sheets.length < b.sheets.length;
  const lastBottom = (p: Pass) => p.sheets[p.sheets.length - 1]?.bottom ?? 0;
  return lastBottom(a) < lastBottom(b);
}

/**
 * Packs the items onto the existing sheets (which keep their stickers where they are), then onto
 * new sheets unless `options.newSheets` is false. New stickers get fresh slot ids.
 */
export function packStickers(
  template: Template,
  items: readonly PackInput[],
  existingSheets: readonly (readonly PlacedItem[])[] = [],
  images: Readonly<Record<string, ImageMeta>> = {},
  options: PackOptions = {},
): PackResult {
  const gen = template.generator;
  if (!gen) return { sheets: existingSheets.map((s) => [...s]), unplaced: items.length };
  const k = packScaleFor(template.page.width, template.page.height);
  const clearance = packClearanceFor(k);
  const bleed = Math.max(0, template.guides?.bleed ?? 0);
  const gap = Math.max(gen.gapX, bleed + 0.1, 0);
  const turn = gen.turn ?? "quarter";
  const base = baseSheet(template, bleed, k);

  const cache = new Map<string, StickerMasks[]>();
  const masksOf = (sticker: Sticker, content: SlotContent, image: ImageMeta) => {
    const a = content.adjust;
    const key = JSON.stringify([content.imageId, image.outline?.d.length ?? 0, sticker.w, sticker.h, a.rotation, a.flipH, a.flipV]);
    let masks = cache.get(key);
    if (!masks) cache.set(key, (masks = stickerMasks(sticker, content, image, gap, turn, k)));
    return masks;
  };

  const existing = existingSheets.map((placed) => {
    const sheet = base.copy();
    for (const item of placed) {
      sheet.stickers.push(item);
      // Without its photo's outline a sticker still takes its shape's outline, so nothing lands on its cut.
      const meta = item.content.imageId ? images[item.content.imageId] : undefined;
      const path = slotCutPath(item.slot, item.content, meta, gap + clearance);
      const mask = maskOfPolygons(placedPolygons(path, item.slot), k);
      const row = Math.round(mask.oy * k);
      sheet.mark(mask, Math.round(mask.ox * k), row);
      sheet.bottom = Math.max(sheet.bottom, row + mask.h);
    }
    return sheet;
  });

  let unplacedAtOnce = 0;
  const queue: { content: SlotContent; image: ImageMeta; w: number; h: number; order: number }[] = [];
  items.forEach((item, order) => {
    if (!item.content.imageId) {
      unplacedAtOnce++;
      return;
    }
    queue.push({ content: item.content, image: item.image, order, ...stickerSize({ generator: gen }, item.content, item.image) });
  });
  queue.sort((a, b) => b.w * b.h - a.w * a.h || a.order - b.order);

  let best: Pass | null = null;
  for (const tier of turnTiers(turn)) {
    const allowed = new Set(turnRotations(tier));
    const pass: Pass = { sheets: existing.map((s) => s.copy()), unplaced: unplacedAtOnce };
    for (const item of queue) {
      const shape = { ...gen.shape };
      const masks = masksOf({ w: item.w, h: item.h, shape }, item.content, item.image).filter((m) => allowed.has(m.rotation));
      let target: Sheet | null = null;
      let at = null;
      for (const sheet of pass.sheets) {
        at = bestPlacement(sheet, masks);
        if (at) {
          target = sheet;
          break;
        }
      }
      if (!target && options.newSheets !== false) {
        const fresh = base.copy();
        at = bestPlacement(fresh, masks);
        if (at) pass.sheets.push((target = fresh));
      }
      if (!target || !at) {
        pass.unplaced++;
        continue;
      }
      const { body, halo, rotation } = at.masks;
      const slot: Slot = {
        id: "",
        x: round4(at.X / k - body.ox),
        y: round4(at.Y / k - body.oy),
        w: round4(item.w),
        h: round4(item.h),
        rotation,
        shape,
      };
      target.mark(halo, at.X + Math.round((halo.ox - body.ox) * k), at.Y + Math.round((halo.oy - body.oy) * k));
      target.bottom = Math.max(target.bottom, at.Y + body.h);
      target.stickers.push({ slot, content: item.content });
    }
    if (!best || better(pass, best)) best = pass;
  }

  return {
    sheets: best!.sheets.map((sheet) =>
      sheet.stickers.map((placed) => (placed.slot.id ? placed : { ...placed, slot: { ...placed.slot, id: newId("st") } })),
    ),
    unplaced: best!.unplaced,
  };
}
