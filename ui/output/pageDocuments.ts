// Page documents: one sheet of a layout (elements behind, the filled slots, elements in
// front, registration marks, cut lines), every chosen sheet of a layout, and the preview of a
// blank template. Builders are pure; photos are fetched only when a raster item is drawn.
import type { ImageMeta, ImageSource } from "../projects/imageMeta";
import { imageSourceProvider } from "../projects/photoLibrary";
import { contentOf, isContentEmpty, type Page, type Project, type SlotContent } from "../projects/project";
import { slotCutPath } from "../templates/contourCut";
import { isContourShape } from "../templates/contourShapes";
import { sortByFillOrder } from "../templates/generator";
import type { PathOp } from "../templates/path";
import { registrationMarkItems } from "../templates/registrationMarks";
import { shapePath } from "../templates/shapes";
import { slotsOfPage, slotTransform } from "../templates/slots";
import type { CutSettings, Slot, Template } from "../templates/template";
import { cutLineItems } from "./cutLines";
import type { DisplayItem, PageDocument, RasterItem } from "./pageDocument";
import { pageElementItems, sourceHash } from "./pageElementItems";
import { drawSlot, slotClipBox, slotImagePlacement, slotRasterKey } from "./slotDrawing";

/** What placeholders of page elements read on a sheet; every key is optional. */
export interface PageContext {
  /** The layout's name. */
  name?: string;
  /** The order or job reference. */
  reference?: string;
  /** Shown by {$date} and {$time}; now when absent. */
  date?: Date | number | string;
  /** The record that paths in placeholders read. */
  data?: unknown;
}

/** Where photos come from: the picture of `id` for drawing `px` pixels on its long side. */
export interface ImageProvider {
  get(id: string, px: number): Promise<ImageSource | null>;
}

export interface PageDocumentOptions {
  images: ImageProvider;
  imageMeta: Record<string, ImageMeta>;
  cutLines?: boolean;
  /** Used instead of the template's cut settings. */
  cut?: CutSettings;
  /** Cut lines are painted in this spot colour (PDF). */
  spot?: string;
  /** The output's resolution; photos are fetched at no more pixels than it needs. Default 300. */
  dpi?: number;
  title?: string;
  pageNumber?: number;
  pageCount?: number;
  context?: PageContext;
}

const DEFAULT_DPI = 300;
/** Asked for when a photo's own size is unknown. */
const FALLBACK_PHOTO_PX = 4096;
/** Photos without text need not be stored much finer than their own pixels, nor below this. */
const MIN_PHOTO_PX_PER_MM = 150 / 25.4;
const SPOT_DEFAULT = "CutContour";

function hasText(content: SlotContent): boolean {
  return !!content.text && content.text.text.trim() !== "";
}

/**
 * The picture key of a filled slot: equal keys draw equal pixels. A die-cut sticker's picture
 * also depends on its photo's outline, keyed by fingerprints of the whole path texts.
 */
function slotItemKey(template: Template, slot: Slot, bleed: number, content: SlotContent, meta: ImageMeta | undefined): string {
  let key = slotRasterKey(slot, bleed, content, template.text);
  if (template.colorAdjust) key += JSON.stringify(template.colorAdjust);
  const outline = meta?.outline;
  if (isContourShape(slot.shape) && outline) {
    key += `${outline.source}:${sourceHash(outline.d)}:${outline.holes !== undefined ? sourceHash(outline.holes) : ""}`;
  }
  return key;
}

function slotItem(template: Template, slot: Slot, content: SlotContent, options: PageDocumentOptions): RasterItem | null {
  const bleed = template.guides.bleed;
  const meta = content.imageId ? options.imageMeta[content.imageId] : undefined;
  const contour = isContourShape(slot.shape);
  if (contour && !meta) return null;

  let requestPx = 0;
  let maxPxPerMm: number | undefined;
  if (meta) {
    // The photo's own pixels per mm on the sheet; fetched at the output's resolution, never enlarged.
    const own = 1 / slotImagePlacement(slot, bleed, content.adjust, meta).scale;
    const dpi = options.dpi ?? DEFAULT_DPI;
    requestPx = Math.ceil(Math.max(meta.width, meta.height) * Math.min(1, dpi / 25.4 / own));
    if (!hasText(content)) maxPxPerMm = Math.max(1.15 * own, MIN_PHOTO_PX_PER_MM);
  }
  const clip: PathOp[] = contour
    ? [...slotCutPath(slot, content, meta, bleed)]
    : shapePath(slot.shape, slot.w, slot.h, bleed);
  const imageId = content.imageId;
  return {
    kind: "raster",
    key: slotItemKey(template, slot, bleed, content, meta),
    matrix: slotTransform(slot),
    box: slotClipBox(slot, bleed),
    clip,
    photo: !!imageId,
    ...(maxPxPerMm !== undefined ? { maxPxPerMm } : {}),
    draw: async (context, pxPerMm) => {
      const image = imageId && meta ? await options.images.get(imageId, requestPx || FALLBACK_PHOTO_PX) : null;
      drawSlot(context, {
        slot,
        bleed,
        content,
        image,
        textStyle: template.text,
        pxPerMm,
        clip: false,
        underlay: null,
        textInset: template.guides.face,
        colorAdjust: template.colorAdjust,
        meta,
      });
    },
  };
}

/** One sheet of a layout. */
export function buildPageDocument(template: Template, page: Page, options: PageDocumentOptions): PageDocument {
  const elementOptions = {
    pageNumber: options.pageNumber ?? 1,
    pageCount: options.pageCount ?? 1,
    context: options.context,
    imageMeta: options.imageMeta,
  };
  const items: DisplayItem[] = pageElementItems(template, page, { ...elementOptions, layer: "behind" });
  for (const slot of slotsOfPage(template, page)) {
    const content = contentOf(page, slot.id);
    if (!content || isContentEmpty(content)) continue;
    const item = slotItem(template, slot, content, options);
    if (item) items.push(item);
  }
  items.push(...pageElementItems(template, page, { ...elementOptions, layer: "front" }));
  items.push(...registrationMarkItems(template));
  if (options.cutLines) {
    const lines = cutLineItems(template, options.cut ?? template.cut, page, options.imageMeta);
    const spot = options.spot;
    items.push(...(spot ? lines.map((line) => (line.stroke ? { ...line, stroke: { ...line.stroke, spot } } : line)) : lines));
  }
  return { width: template.page.width, height: template.page.height, items, title: options.title };
}

/** The spot colour cut lines are exported in, or nothing when they are plain lines. */
export function cutSpotName(project: Pick<Project, "output">, cutAs?: "spot" | "line"): string | undefined {
  if ((cutAs ?? project.output.cutAs) !== "spot") return undefined;
  return project.output.spotName?.trim() || SPOT_DEFAULT;
}

export interface LayoutDocumentOptions {
  /** Sheet indexes from 0, in the order wanted; default every sheet. Indexes outside the layout are left out. */
  pages?: readonly number[];
  cutLines?: boolean;
  cut?: CutSettings;
  cutAs?: "spot" | "line";
  dpi?: number;
  context?: PageContext;
}

/** The chosen sheets of a layout, drawn from the photo library. */
export function layoutPageDocuments(project: Project, options: LayoutDocumentOptions = {}): PageDocument[] {
  const count = project.pages.length;
  const indexes = (options.pages ?? project.pages.map((_, i) => i)).filter((i) => Number.isInteger(i) && i >= 0 && i < count);
  const spot = cutSpotName(project, options.cutAs);
  return indexes.map((index) =>
    buildPageDocument(project.template, project.pages[index], {
      images: imageSourceProvider,
      imageMeta: project.images,
      cutLines: options.cutLines ?? project.output.cutLines,
      cut: options.cut,
      spot,
      dpi: options.dpi ?? project.output.dpi,
      title: `${project.name} — page ${index + 1}`,
      pageNumber: index + 1,
      pageCount: count,
      context: { name: project.name, ...options.context },
    }),
  );
}

export interface PreviewFlags {
  /** Page elements; default shown. */
  elements?: boolean;
  /** Colour of the cut outlines; default "#7a7a7a". */
  color?: string;
  fill?: boolean;
  bleed?: boolean;
  /** Cut outlines; default shown. */
  cut?: boolean;
  face?: boolean;
  safe?: boolean;
  numbers?: boolean;
  marks?: boolean;
}

const PREVIEW_FILL = "#f1f1f4";
const PREVIEW_CUT = "#7a7a7a";
const PREVIEW_NUMBER = "#9a9aa6";

/** The blank template with its guides, for thumbnails, the Designer and exports of the template itself. */
export function templatePreviewDocument(template: Template, flags: PreviewFlags = {}): PageDocument {
  const { bleed, face, safe } = template.guides;
  const elementOptions = { pageNumber: 1, pageCount: 1, preview: true };
  const items: DisplayItem[] = [];
  if (flags.elements !== false) items.push(...pageElementItems(template, null, { ...elementOptions, layer: "behind" }));

  const slots = sortByFillOrder(template.slots, template.fillOrder);
  for (const slot of slots) {
    const matrix = slotTransform(slot);
    const outline = (offset: number) => shapePath(slot.shape, slot.w, slot.h, offset);
    if (flags.fill) items.push({ kind: "path", path: outline(0), matrix, fill: PREVIEW_FILL });
    if (flags.bleed && bleed > 0) {
      items.push({ kind: "path", path: outline(bleed), matrix, stroke: { color: "#e5484d", width: 0.15, dash: [1, 1] } });
    }
    if (flags.cut !== false) items.push({ kind: "path", path: outline(0), matrix, stroke: { color: flags.color ?? PREVIEW_CUT, width: 0.2 } });
    if (flags.face && face > 0) {
      items.push({ kind: "path", path: outline(-face), matrix, stroke: { color: "#3e63dd", width: 0.15, dash: [1.5, 1] } });
    }
    if (flags.safe && safe > 0) {
      items.push({ kind: "path", path: outline(-safe), matrix, stroke: { color: "#30a46c", width: 0.12, dash: [0.6, 0.8] } });
    }
  }
  if (flags.numbers) {
    slots.forEach((slot, index) => {
      items.push({
        kind: "text",
        x: slot.x + slot.w / 2,
        y: slot.y + slot.h / 2 + 1.2,
        text: String(index + 1),
        size: Math.min(4, 0.18 * Math.min(slot.w, slot.h)),
        color: PREVIEW_NUMBER,
        align: "center",
        bold: false,
      });
    });
  }
  if (flags.marks) {
    const style = template.cut.style === "gutters" ? "gutters" : "marks";
    items.push(...cutLineItems(template, { ...template.cut, style }));
  }
  if (flags.elements !== false) {
    // Texts that would need rasterising are left out of previews; pictures keep their source.
    const front = pageElementItems(template, null, { ...elementOptions, layer: "front" });
    items.push(...front.filter((item) => item.kind !== "raster" || item.href));
  }
  return { width: template.page.width, height: template.page.height, items, title: template.name };
}
