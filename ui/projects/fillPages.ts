// Placing contents onto a layout's pages: in slot order on slot templates, by outline packing
// on pack templates, and packing sheets again. Every function changes the layout it is given.
import { newId } from "../app/helpers";
import { sortByFillOrder } from "../templates/generator";
import { isPackTemplate } from "../templates/slots";
import {
  contentOf,
  createPage,
  dropTrailingEmptyPages,
  isContentEmpty,
  makeSlotContent,
  pageFromSheet,
  placedItems,
  styleOnlyContent,
  type FillItem,
  type Page,
  type Project,
  type SlotContent,
} from "./project";
import { defaultStickerPacker, type PackItem, type StickerPacker } from "./stickerPacking";

export interface FillOptions {
  /** "empty" fills only empty slots (the default); "replace" starts the layout over. */
  mode?: "empty" | "replace";
  /** Empty mode: the first page filled. */
  startPage?: number;
  trimEmptyPages?: boolean;
  /** Lays stickers out on pack templates. */
  packer?: StickerPacker;
}

/** What a fill did, so that callers announce only what really landed on a sheet. */
export interface FillReport {
  /** The pages used (see `fillPages`). */
  pages: number;
  placed: number;
  /** Items that are on no sheet: `withoutPhoto` of them, the rest found no room. */
  unplaced: number;
  /** On pack templates: items with no photo of the layout, which cannot become stickers. */
  withoutPhoto: number;
}

interface PackTally {
  unplaced: number;
  withoutPhoto: number;
}

function clampIndex(index: number | undefined, max: number): number {
  const value = Math.floor(index ?? 0);
  return Number.isFinite(value) ? Math.min(max, Math.max(0, value)) : 0;
}

function onlyPackPage(): Page {
  return { ...createPage(), slots: [] };
}

/** The contents that can be packed (their photo is known to the layout), and how many cannot. */
function packableItems(project: Project, contents: readonly SlotContent[]): { items: PackItem[]; withoutPhoto: number } {
  const items: PackItem[] = [];
  for (const content of contents) {
    const id = content.imageId;
    if (id && Object.hasOwn(project.images, id)) items.push({ content, image: project.images[id] });
  }
  return { items, withoutPhoto: contents.length - items.length };
}

function packFrom(project: Project, from: number, contents: readonly SlotContent[], keepExisting: boolean, packer: StickerPacker): PackTally {
  const first = clampIndex(from, project.pages.length);
  const before = project.pages.slice(0, first);
  const old = project.pages.slice(first);
  const { items, withoutPhoto } = packableItems(project, contents);
  if (items.length === 0) {
    // Nothing to lay out: kept sheets stay exactly as they are, otherwise they are cleared.
    if (!keepExisting) project.pages = before.length > 0 ? before : [onlyPackPage()];
    return { unplaced: withoutPhoto, withoutPhoto };
  }
  const existing = keepExisting ? old.map((page) => placedItems(project.template, page)) : [];
  const outcome = packer(project.template, items, existing, project.images);
  const sheets = outcome.sheets.map((sheet, i) => pageFromSheet(sheet, old[i]?.id));
  project.pages = [...before, ...sheets];
  if (project.pages.length === 0) project.pages = [onlyPackPage()];
  return { unplaced: outcome.unplaced + withoutPhoto, withoutPhoto };
}

/**
 * Packs contents onto the sheets from page `from` on (pages before it stay as they are),
 * around the stickers already there when `keepExisting`. Returns how many contents were not
 * placed: those the packer found no room for and those whose photo the layout does not know.
 */
export function packIntoPages(
  project: Project,
  from: number,
  contents: readonly SlotContent[],
  keepExisting: boolean,
  packer: StickerPacker = defaultStickerPacker,
): number {
  return packFrom(project, from, contents, keepExisting, packer).unplaced;
}

function fillPackTemplate(project: Project, items: readonly FillItem[], options: FillOptions): FillReport {
  const replace = options.mode === "replace";
  const first = replace ? 0 : clampIndex(options.startPage, project.pages.length);
  const contents = items.map((item) => makeSlotContent(item));
  const tally = packFrom(project, first, contents, !replace, options.packer ?? defaultStickerPacker);
  if (options.trimEmptyPages) dropTrailingEmptyPages(project);
  return { pages: Math.max(0, project.pages.length - first), placed: items.length - tally.unplaced, ...tally };
}

function fillReplacing(project: Project, items: readonly FillItem[], order: string[]): FillReport {
  const perPage = order.length;
  const count = Math.max(1, Math.ceil(items.length / perPage));
  const old = project.pages;
  const pages: Page[] = [];
  for (let k = 0; k < count; k++) pages.push(old[k] ? { ...old[k], contents: {} } : createPage());
  items.forEach((item, i) => {
    const k = Math.floor(i / perPage);
    const slotId = order[i % perPage];
    const before = old[k] ? contentOf(old[k], slotId) : undefined;
    pages[k].contents[slotId] = makeSlotContent(item, styleOnlyContent(before));
  });
  project.pages = pages;
  return { pages: count, placed: items.length, unplaced: 0, withoutPhoto: 0 };
}

/**
 * Walks forward through the slots in fill order from the start page, skipping filled slots and
 * adding pages at the end as needed; each call gives the next empty slot. It never goes back.
 */
export function emptySlotWalker(project: Project, startPage: number, order: readonly string[]): () => { pageIndex: number; slotId: string } {
  let page = clampIndex(startPage, project.pages.length);
  let cursor = 0;
  return () => {
    for (;;) {
      if (!project.pages[page]) project.pages.push(createPage());
      if (cursor >= order.length) {
        page++;
        cursor = 0;
      } else if (!isContentEmpty(contentOf(project.pages[page], order[cursor]))) {
        cursor++;
      } else {
        return { pageIndex: page, slotId: order[cursor++] };
      }
    }
  };
}

function fillEmptySlots(project: Project, items: readonly FillItem[], order: string[], options: FillOptions): FillReport {
  const nextEmpty = emptySlotWalker(project, options.startPage ?? 0, order);
  const touched = new Set<number>();
  for (const item of items) {
    const { pageIndex, slotId } = nextEmpty();
    const target = project.pages[pageIndex];
    target.contents[slotId] = makeSlotContent(item, styleOnlyContent(contentOf(target, slotId)));
    touched.add(pageIndex);
  }
  if (options.trimEmptyPages) dropTrailingEmptyPages(project);
  return { pages: touched.size, placed: items.length, unplaced: 0, withoutPhoto: 0 };
}

/** `fillPages` with an account of what was placed and what was not. */
export function fillPagesReport(project: Project, items: readonly FillItem[], options: FillOptions = {}): FillReport {
  const template = project.template;
  if (isPackTemplate(template)) return fillPackTemplate(project, items, options);
  const order = sortByFillOrder(template.slots, template.fillOrder).map((slot) => slot.id);
  if (order.length === 0) return { pages: 0, placed: 0, unplaced: items.length, withoutPhoto: 0 };
  return options.mode === "replace" ? fillReplacing(project, items, order) : fillEmptySlots(project, items, order, options);
}

/**
 * Fills the items into the layout. Returns the pages used: on pack templates the sheets from
 * the first one filled on; replace mode the page count; empty mode the pages that received
 * an item. Use `fillPagesReport` to learn how many items found no place.
 */
export function fillPages(project: Project, items: readonly FillItem[], options: FillOptions = {}): number {
  return fillPagesReport(project, items, options).pages;
}

/**
 * Packs the stickers of the given pages (all when none are given) afresh onto as few sheets
 * as they need; the first of those pages is where the new sheets start, and the other pages
 * from there on follow them. Only pack templates. Returns how many stickers found no place.
 */
export function repackPages(project: Project, pageIndices?: readonly number[], packer: StickerPacker = defaultStickerPacker): number {
  if (!isPackTemplate(project.template)) return 0;
  const count = project.pages.length;
  const chosen = new Set(
    (pageIndices ?? project.pages.map((_, i) => i)).filter((i) => Number.isInteger(i) && i >= 0 && i < count),
  );
  if (chosen.size === 0) return 0;
  const low = Math.min(...chosen);
  const pool: SlotContent[] = [];
  const keptIds: string[] = [];
  const setAside: Page[] = [];
  project.pages.slice(low).forEach((page, offset) => {
    if (!chosen.has(low + offset)) {
      setAside.push(page);
      return;
    }
    keptIds.push(page.id);
    for (const { content } of placedItems(project.template, page)) pool.push(content);
  });
  const scratch: Project = { ...project, pages: [] };
  const tally = packFrom(scratch, 0, pool, false, packer);
  const sheets = scratch.pages
    .filter((page) => (page.slots?.length ?? 0) > 0)
    .map((page, i): Page => ({ ...page, id: keptIds[i] ?? newId("pg") }));
  project.pages = [...project.pages.slice(0, low), ...sheets, ...setAside];
  if (project.pages.length === 0) project.pages = [{ ...onlyPackPage(), id: keptIds[0] ?? newId("pg") }];
  return tally.unplaced;
}

export interface FillNotice {
  kind: "success" | "warning";
  /** "Placed ", the count and the noun. */
  title: string;
  /** Why some items are on no sheet; absent when every item was placed. */
  notPlaced?: string;
}

/**
 * The announcement of a fill, counting only what landed on a sheet, with the items left out
 * and why. `noun` names one item ("item", "text item", "label").
 */
export function fillNotice(report: FillReport, noun: string): FillNotice {
  const counted = (n: number) => `${n} ${noun}${n === 1 ? "" : "s"}`;
  const reasons: string[] = [];
  if (report.withoutPhoto > 0) {
    reasons.push(`${counted(report.withoutPhoto)} not placed: stickers packed by outline need a photo.`);
  }
  const noRoom = report.unplaced - report.withoutPhoto;
  if (noRoom > 0) reasons.push(`${counted(noRoom)} not placed: no room on the sheets.`);
  const title = `Placed ${counted(report.placed)}`;
  return reasons.length > 0 ? { kind: "warning", title, notPlaced: reasons.join(" ") } : { kind: "success", title };
}
