// A slot on the page: its transform, bounds and outline, and which slots a page shows.
import { composeMatrices, rotateMatrix, translateMatrix, type Matrix } from "./matrix";
import { flattenPath, transformPath, type Polygon, type Rect } from "./path";
import { polygonArea } from "./polygon";
import { shapePath } from "./shapes";
import type { Slot, Template } from "./template";

type SlotBox = Pick<Slot, "x" | "y" | "w" | "h"> & { rotation?: number };

/** Slot-local to page coordinates: the slot turns about its centre; x, y, w, h are the unrotated box. */
export function slotTransform(slot: SlotBox): Matrix {
  const rotation = slot.rotation ?? 0;
  if (!rotation) return translateMatrix(slot.x, slot.y);
  return composeMatrices(
    translateMatrix(-slot.w / 2, -slot.h / 2),
    rotateMatrix(rotation),
    translateMatrix(slot.x + slot.w / 2, slot.y + slot.h / 2),
  );
}

/** The page-space box around the (rotated) slot, grown by `grow` on every side first. */
export function slotBounds(slot: SlotBox, grow = 0): Rect {
  const r = (((slot.rotation ?? 0) % 360) + 360) % 360;
  if (r === 0 || r === 180) {
    return { x: slot.x - grow, y: slot.y - grow, w: slot.w + 2 * grow, h: slot.h + 2 * grow };
  }
  const W = slot.w + 2 * grow;
  const H = slot.h + 2 * grow;
  const theta = (r * Math.PI) / 180;
  const c = Math.abs(Math.cos(theta));
  const s = Math.abs(Math.sin(theta));
  const w = W * c + H * s;
  const h = W * s + H * c;
  const cx = slot.x + slot.w / 2;
  const cy = slot.y + slot.h / 2;
  return { x: cx - w / 2, y: cy - h / 2, w, h };
}

/** The largest polygon of the slot's shape on the page (the first at equal area), or an empty one. */
export function slotOutline(slot: Slot, offset = 0, segments = 12): Polygon {
  const polygons = flattenPath(transformPath(shapePath(slot.shape, slot.w, slot.h, offset), slotTransform(slot)), segments);
  let best: Polygon = [];
  let bestArea = -1;
  for (const polygon of polygons) {
    const area = polygonArea(polygon);
    if (area > bestArea) {
      best = polygon;
      bestArea = area;
    }
  }
  return best;
}

/** Stickers packed by outline: each sheet then has slots of its own. */
export function isPackTemplate(template: Pick<Template, "generator">): boolean {
  return template.generator?.arrangement === "pack";
}

/** The slots a page shows: a packed sheet's own slots, else the template's. */
export function slotsOfPage(template: Pick<Template, "generator" | "slots">, page?: { slots?: Slot[] } | null): Slot[] {
  if (isPackTemplate(template) && page) return page.slots ?? [];
  return template.slots;
}
