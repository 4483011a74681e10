// Moving a layout onto another template, or onto an edited version of its own.
import { deepClone } from "../app/helpers";
import { sortByFillOrder } from "../templates/generator";
import { isPackTemplate, slotsOfPage } from "../templates/slots";
import type { Slot, Template } from "../templates/template";
import { sameJson, canonicalJson } from "./canonicalJson";
import { emptySlotWalker, packIntoPages } from "./fillPages";
import { contentOf, createPage, isContentEmpty, type Page, type Project, type SlotContent } from "./project";
import { defaultStickerPacker, type StickerPacker } from "./stickerPacking";

/** The content with its crop undone: zoom 1, centred; fit, turn, mirroring and colour stay. */
function withCropReset(content: SlotContent): SlotContent {
  const copy = deepClone(content);
  copy.adjust.zoom = 1;
  copy.adjust.offsetX = 0;
  copy.adjust.offsetY = 0;
  return copy;
}

function fillOrderIds(template: Template): string[] {
  return sortByFillOrder(template.slots, template.fillOrder).map((slot) => slot.id);
}

/**
 * The text of what decides how a pack template packs: two templates with the same signature
 * pack the same stickers identically.
 */
export function packSignature(template: Template): string {
  const gen = template.generator;
  return canonicalJson([
    template.page,
    template.guides.bleed,
    template.registration ?? null,
    gen ? [gen.shape, gen.itemW, gen.itemH, gen.gapX, gen.margins, gen.turn ?? "quarter"] : null,
  ]);
}

/**
 * Puts every non-empty content, in page and fill order, onto the new template with its crop
 * reset. Returns how many contents found no place (only pack templates can leave some out).
 */
export function reflowProject(project: Project, template: Template, packer: StickerPacker = defaultStickerPacker): number {
  const old = project.template;
  const contents: SlotContent[] = [];
  for (const page of project.pages) {
    for (const slot of sortByFillOrder(slotsOfPage(old, page), old.fillOrder)) {
      const content = contentOf(page, slot.id);
      if (content && !isContentEmpty(content)) contents.push(withCropReset(content));
    }
  }
  const copy = deepClone(template);
  let unplaced = 0;
  let pages: Page[];
  if (isPackTemplate(template)) {
    // Packed on the side, so a refused packing leaves the layout as it was.
    const scratch: Project = { ...project, template: copy, pages: [] };
    unplaced = packIntoPages(scratch, 0, contents, false, packer);
    pages = scratch.pages;
  } else {
    const order = fillOrderIds(template);
    pages = slotPages(contents, order);
    if (order.length === 0) unplaced = contents.length;
  }
  project.template = copy;
  project.output.cutLines = template.cut.style !== "none";
  project.pages = pages;
  return unplaced;
}

/** Contents laid into new pages in fill order; one empty page when there are no slots. */
function slotPages(contents: readonly SlotContent[], order: readonly string[]): Page[] {
  if (order.length === 0) return [createPage()];
  const pages: Page[] = [];
  const count = Math.max(1, Math.ceil(contents.length / order.length));
  for (let k = 0; k < count; k++) pages.push(createPage());
  contents.forEach((content, i) => {
    pages[Math.floor(i / order.length)].contents[order[i % order.length]] = content;
  });
  return pages;
}

function sameBox(a: Slot | undefined, b: Slot): boolean {
  return !!a && a.w === b.w && a.h === b.h && sameJson(a.shape, b.shape);
}

/**
 * Brings the layout to an edited template. Contents stay on slots that still exist (their crop
 * kept where the slot's size and shape did not change); contents of removed slots go to the
 * first empty slots. Pack sheets stay when the template still packs the same. Returns how many
 * contents found no place.
 */
export function applyTemplateToProject(project: Project, template: Template, packer: StickerPacker = defaultStickerPacker): number {
  const old = project.template;
  if (isPackTemplate(template) || isPackTemplate(old)) {
    if (isPackTemplate(template) && isPackTemplate(old) && packSignature(template) === packSignature(old)) {
      project.template = deepClone(template);
      return 0;
    }
    return reflowProject(project, template, packer);
  }

  const oldSlots = new Map(old.slots.map((slot) => [slot.id, slot]));
  const newSlots = new Map(template.slots.map((slot) => [slot.id, slot]));
  const orphans: SlotContent[] = [];
  for (const page of project.pages) {
    const kept: Record<string, SlotContent> = {};
    for (const [slotId, content] of Object.entries(page.contents)) {
      if (isContentEmpty(content)) continue;
      const slot = newSlots.get(slotId);
      if (!slot) orphans.push(withCropReset(content));
      else kept[slotId] = sameBox(oldSlots.get(slotId), slot) ? content : withCropReset(content);
    }
    page.contents = kept;
  }

  const order = fillOrderIds(template);
  let unplaced = 0;
  if (order.length === 0) unplaced = orphans.length;
  else {
    const nextEmpty = emptySlotWalker(project, 0, order);
    for (const orphan of orphans) {
      const { pageIndex, slotId } = nextEmpty();
      project.pages[pageIndex].contents[slotId] = orphan;
    }
  }
  project.template = deepClone(template);
  return unplaced;
}
