// Die-cut stickers as separate transparent PNG files, for print-then-cut software: one file
// per distinct sticker, cut to shape, at real size, named with its size and how many are needed.
import { slugify } from "../app/helpers";
import { imageSourceProvider, releaseFullImages } from "../projects/photoLibrary";
import type { Project, SlotContent } from "../projects/project";
import type { ImageMeta } from "../projects/imageMeta";
import { slotCutPath } from "../templates/contourCut";
import { isContourShape } from "../templates/contourShapes";
import { sortByFillOrder } from "../templates/generator";
import { pathBounds } from "../templates/path";
import { slotsOfPage } from "../templates/slots";
import type { Slot } from "../templates/template";
import { canvasToBlob, createCanvas, releaseCanvas } from "./canvas";
import { ensureOutlines } from "./ensureOutlines";
import { addPngDpi } from "./pngDpi";
import { drawSlot } from "./slotDrawing";

interface StickerGroup {
  slot: Slot;
  content: SlotContent;
  meta: ImageMeta;
  count: number;
}

/** Stickers that print alike are one file; where a photo sits in its slot does not change the sticker's look. */
function stickerKey(slot: Slot, content: SlotContent): string {
  const adjust = content.adjust;
  return JSON.stringify([
    content.imageId,
    slot.w,
    slot.h,
    slot.shape,
    content.background,
    adjust.flipH,
    adjust.flipV,
    adjust.rotation,
    adjust.zoom,
    adjust.brightness,
    adjust.contrast,
    adjust.saturation,
  ]);
}

function stickerGroups(project: Project, sheets: readonly number[]): StickerGroup[] {
  const groups = new Map<string, StickerGroup>();
  const { template } = project;
  for (const index of sheets) {
    const page = Number.isInteger(index) ? project.pages[index] : undefined;
    if (!page) continue;
    for (const slot of sortByFillOrder(slotsOfPage(template, page), template.fillOrder)) {
      if (!isContourShape(slot.shape)) continue;
      const content = page.contents[slot.id];
      const id = content?.imageId;
      const meta = id && Object.hasOwn(project.images, id) ? project.images[id] : undefined;
      if (!content || !meta) continue;
      const key = stickerKey(slot, content);
      const group = groups.get(key);
      if (group) group.count++;
      else groups.set(key, { slot, content, meta, count: 1 });
    }
  }
  return [...groups.values()];
}

/** One decimal, without a zero decimal: 63.04 gives "63", 70.25 gives "70.3". */
function sizeText(mm: number): string {
  return String(Math.round(mm * 10) / 10);
}

/** The photo's file name without its extension and without a quantity such as "_x3" at its end. */
function stickerStem(fileName: string): string {
  const withoutExtension = fileName.replace(/\.[^.]*$/, "");
  const withoutQuantity = withoutExtension.replace(/[\s_-]+x\d+$/i, "");
  return slugify(withoutQuantity) || "sticker";
}

function freeName(name: string, taken: Record<string, unknown>): string {
  if (!Object.hasOwn(taken, name)) return name;
  const stem = name.slice(0, -".png".length);
  for (let n = 2; ; n++) {
    const candidate = `${stem} (${n}).png`;
    if (!Object.hasOwn(taken, candidate)) return candidate;
  }
}

async function stickerPng(group: StickerGroup, project: Project, pxPerMm: number): Promise<{ png: Uint8Array; w: number; h: number }> {
  const { slot, content, meta } = group;
  const bounds = pathBounds(slotCutPath(slot, content, meta, 0));
  const { canvas, context } = createCanvas(
    Math.max(1, Math.ceil(bounds.w * pxPerMm)),
    Math.max(1, Math.ceil(bounds.h * pxPerMm)),
  );
  try {
    context.setTransform(pxPerMm, 0, 0, pxPerMm, -bounds.x * pxPerMm, -bounds.y * pxPerMm);
    const image = await imageSourceProvider.get(meta.id, Math.ceil(Math.max(meta.width, meta.height)));
    const { template } = project;
    drawSlot(context, {
      slot,
      bleed: 0,
      content,
      image,
      textStyle: template.text,
      pxPerMm,
      clip: true,
      colorAdjust: template.colorAdjust,
      meta,
    });
    const blob = await canvasToBlob(canvas, "image/png");
    return { png: new Uint8Array(await blob.arrayBuffer()), w: bounds.w, h: bounds.h };
  } finally {
    releaseCanvas(canvas);
  }
}

/** File name → PNG bytes (stamped with `dpi`) of every distinct sticker on the chosen sheets. */
export async function stickerPngs(
  project: Project,
  sheets: readonly number[],
  dpi = 300,
  onProgress?: (done: number, total: number) => void,
): Promise<Record<string, Uint8Array>> {
  try {
    const traced = await ensureOutlines(project);
    const groups = stickerGroups(traced, sheets);
    const files: Record<string, Uint8Array> = {};
    const pxPerMm = dpi / 25.4;
    for (const [done, group] of groups.entries()) {
      const { png, w, h } = await stickerPng(group, traced, pxPerMm);
      const name = `${stickerStem(group.meta.name)} ${sizeText(w)}x${sizeText(h)}mm x${group.count}.png`;
      files[freeName(name, files)] = addPngDpi(png, dpi);
      onProgress?.(done + 1, groups.length);
    }
    return files;
  } finally {
    releaseFullImages();
  }
}
