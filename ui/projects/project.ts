// The layout record (code word: project) and its parts, with the small constructors and
// checks every layout function shares. Lengths are millimetres, times milliseconds since 1970.
import { deepClone, newId } from "../app/helpers";
import type { ColorAdjust } from "../output/colorAdjust";
import { slotsOfPage } from "../templates/slots";
import type { Slot, Template, TextStyle } from "../templates/template";
import type { ImageMeta } from "./imageMeta";

/** How a photo sits in its slot. */
export interface ContentAdjust extends Partial<ColorAdjust> {
  /** Cover fills the slot's bleed box; contain shows the whole photo inside it. */
  fit: "cover" | "contain";
  /** Multiplies the fit scale. */
  zoom: number;
  /** Shift of the photo's centre as a fraction of the bleed box's width and height. */
  offsetX: number;
  offsetY: number;
  /** Degrees. */
  rotation: number;
  flipH: boolean;
  flipV: boolean;
}

export interface SlotText {
  /** Line breaks allowed. */
  text: string;
  /** Overrides the slot's and the template's style for this one content. */
  style: Partial<TextStyle>;
}

/** What one slot holds. */
export interface SlotContent {
  /** A key of the project's `images`, or null for no photo. */
  imageId: string | null;
  adjust: ContentAdjust;
  /** Fill under photo and text; on contour slots the colour of the sticker's border. */
  background: string | null;
  text: SlotText | null;
  /** Order reference of an item placed by automation. */
  note?: string;
  /** Pack templates: the sticker's longest side; absent means the template's item size. */
  size?: number;
}

export interface Page {
  id: string;
  /** Slot id → content; a slot without an entry is empty. */
  contents: Record<string, SlotContent>;
  /** Pack templates only: the slots the packer laid out on this sheet. */
  slots?: Slot[];
}

/** A photo offered for filling and how many copies are wanted. */
export interface BinEntry {
  imageId: string;
  quantity: number;
  /** The sticker size used when this photo is packed. */
  size?: number;
}

export type OutputDpi = 150 | 200 | 300 | 450 | 600;

export interface ProjectOutput {
  cutLines: boolean;
  /** "spot": exported PDFs draw cut lines as a named spot colour; absent means "line". */
  cutAs?: "spot" | "line";
  spotName?: string;
  dpi: OutputDpi;
  jpegQuality: number;
}

/** The data-merge table of the Text & labels tab. */
export interface MergeData {
  columns: string[];
  rows: Record<string, string>[];
  /** Label text with {{column}} tokens. */
  pattern: string;
}

export interface Project {
  schema: "varnel.project";
  version: 1;
  id: string;
  name: string;
  /** The layout's own copy of its template. */
  template: Template;
  pages: Page[];
  images: Record<string, ImageMeta>;
  bin: BinEntry[];
  output: ProjectOutput;
  merge: MergeData | null;
  productId?: string;
  createdAt: number;
  updatedAt: number;
}

/** One entry to fill into a slot; every key is optional. */
export interface FillItem {
  imageId?: string | null;
  adjust?: Partial<ContentAdjust>;
  /** Empty or null means no text. */
  text?: string | null;
  background?: string | null;
  note?: string | null;
  size?: number;
}

/** A slot of a page and the non-empty content it shows. */
export interface PlacedItem {
  slot: Slot;
  content: SlotContent;
}

export const PROJECT_SCHEMA = "varnel.project";
export const MAX_NAME_LENGTH = 200;

export const defaultContentAdjust: Readonly<ContentAdjust> = Object.freeze({
  fit: "cover",
  zoom: 1,
  offsetX: 0,
  offsetY: 0,
  rotation: 0,
  flipH: false,
  flipV: false,
});

export function emptySlotContent(): SlotContent {
  return { imageId: null, adjust: { ...defaultContentAdjust }, background: null, text: null };
}

/** No photo, no background and no text with a visible character; a style alone does not count. */
export function isContentEmpty(content: SlotContent | null | undefined): boolean {
  if (!content) return true;
  return !content.imageId && !content.background && !(content.text && content.text.text.trim() !== "");
}

export function createPage(): Page {
  return { id: newId("pg"), contents: {} };
}

/** A new layout of one empty page on its own copy of the template. */
export function createProject(template: Template, name?: string): Project {
  const now = Date.now();
  return {
    schema: PROJECT_SCHEMA,
    version: 1,
    id: newId("prj"),
    name: (name || `${template.name} layout`).slice(0, MAX_NAME_LENGTH),
    template: deepClone(template),
    pages: [createPage()],
    images: {},
    bin: [],
    output: { cutLines: template.cut.style !== "none", dpi: 300, jpegQuality: 0.92 },
    merge: null,
    createdAt: now,
    updatedAt: now,
  };
}

/** A content made from a fill item on a copy of `base` (or an empty content). */
export function makeSlotContent(item: FillItem, base?: SlotContent): SlotContent {
  const content = base ? deepClone(base) : emptySlotContent();
  if (item.imageId !== undefined) content.imageId = item.imageId;
  if (item.adjust) content.adjust = { ...defaultContentAdjust, ...item.adjust };
  else if (item.imageId !== undefined) content.adjust = { ...defaultContentAdjust };
  if (item.text !== undefined) {
    content.text = item.text ? { text: item.text, style: { ...content.text?.style } } : null;
  }
  if (item.background !== undefined) content.background = item.background;
  if (item.note !== undefined) {
    if (item.note) content.note = item.note;
    else delete content.note;
  }
  if (item.size !== undefined) {
    if (item.size > 0) content.size = item.size;
    else delete content.size;
  }
  return content;
}

/**
 * An empty content that keeps the text style of what a slot held before, so new text there
 * looks the same; nothing when the old content had no styled text.
 */
export function styleOnlyContent(content: SlotContent | null | undefined): SlotContent | undefined {
  const style = content?.text?.style;
  if (!style || Object.keys(style).length === 0) return undefined;
  return { ...emptySlotContent(), text: { text: "", style: deepClone(style) } };
}

/** The content filed under a slot id, never one inherited from the object prototype. */
export function contentOf(page: Page, slotId: string): SlotContent | undefined {
  return Object.hasOwn(page.contents, slotId) ? page.contents[slotId] : undefined;
}

export function isPageEmpty(page: Page): boolean {
  return Object.values(page.contents).every((content) => isContentEmpty(content));
}

export function dropTrailingEmptyPages(project: Project): void {
  while (project.pages.length > 1 && isPageEmpty(project.pages[project.pages.length - 1])) project.pages.pop();
}

/** The bin as fill items: each known photo as many times as wanted, in bin order. */
export function expandBin(project: Project): FillItem[] {
  const items: FillItem[] = [];
  for (const entry of project.bin) {
    if (!Object.hasOwn(project.images, entry.imageId)) continue;
    const copies = Math.max(0, Math.floor(entry.quantity) || 0);
    for (let i = 0; i < copies; i++) {
      items.push(entry.size !== undefined ? { imageId: entry.imageId, size: entry.size } : { imageId: entry.imageId });
    }
  }
  return items;
}

/** The page's slots (in the order the page lists them) whose content is not empty. */
export function placedItems(template: Pick<Template, "generator" | "slots">, page: Page): PlacedItem[] {
  const placed: PlacedItem[] = [];
  for (const slot of slotsOfPage(template, page)) {
    const content = contentOf(page, slot.id);
    if (content && !isContentEmpty(content)) placed.push({ slot, content });
  }
  return placed;
}

/** A packed sheet as a page: its own slots, and contents under their ids. */
export function pageFromSheet(sheet: readonly PlacedItem[], id?: string): Page {
  const contents: Record<string, SlotContent> = {};
  for (const { slot, content } of sheet) contents[slot.id] = content;
  return { id: id ?? newId("pg"), contents, slots: sheet.map(({ slot }) => slot) };
}

/** A sheet index clamped to the layout's pages; 0 without a layout. */
export function clampPageIndex(project: Pick<Project, "pages"> | null, page: number): number {
  if (!project) return 0;
  const index = Number.isFinite(page) ? Math.floor(page) : 0;
  return Math.min(project.pages.length - 1, Math.max(0, index));
}
