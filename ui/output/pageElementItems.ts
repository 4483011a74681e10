// Placing a template's page elements on a sheet and turning them into display items: texts
// with their placeholders filled, lines and pictures, once per page or beside every slot;
// their selection boxes for the Designer; and the order-number label automation adds.
import { fileStem } from "../projects/fileNames";
import { pathContext, type PathContext } from "../projects/jsonPath";
import type { ImageMeta } from "../projects/imageMeta";
import { listPlaceholders, renderTemplate } from "../projects/placeholders";
import { contentOf, isContentEmpty, type Page } from "../projects/project";
import { sortByFillOrder } from "../templates/generator";
import { applyMatrix, identityMatrix, multiplyMatrix, type Matrix, type Point } from "../templates/matrix";
import type { Rect } from "../templates/path";
import { isPackTemplate, slotBounds, slotsOfPage, slotTransform } from "../templates/slots";
import type { Slot, Template } from "../templates/template";
import type { AnyContext2D } from "./canvas";
import type { DisplayItem, RasterItem } from "./pageDocument";
import type { PageContext } from "./pageDocuments";
import {
  isBehindImageElement,
  newTextElement,
  type ImageElement,
  type PageElement,
  type TextElement,
} from "./pageElement";
import { helveticaTextWidth } from "./pdfHelvetica";
import { isWinAnsiText } from "./pdfWinAnsi";
import { measureTextWidth } from "./slotText";

const MM_PER_PT = 25.4 / 72;
/** Pictures and photos are never stored finer than this in a PDF, whatever their own pixels. */
const MIN_RASTER_PX_PER_MM = 150 / 25.4;
const ELEMENT_FONT = "Helvetica, Arial, sans-serif";
const LINE_DASH = [2, 1.5];

/** The part of a template that page elements read. */
export type ElementTemplate = Pick<Template, "name" | "slots" | "generator" | "fillOrder" | "elements">;

export interface ElementOptions {
  pageNumber?: number;
  pageCount?: number;
  context?: PageContext;
  imageMeta?: Record<string, ImageMeta>;
  /** "behind": the pictures drawn under the photos; "front": everything else; absent: both. */
  layer?: "behind" | "front";
  /** Placeholders that find nothing show their path (template previews). */
  preview?: boolean;
  /** Never rasterise text, even when the PDF fonts lack some of its characters. */
  vectorOnly?: boolean;
}

/** One placed copy of an element. */
export interface ElementInstance {
  el: PageElement;
  /** Element coordinates to page mm. */
  m: Matrix;
  /** Degrees: 0, or the slot's rotation. */
  rotation: number;
  vars: Record<string, string>;
  scope: PathContext;
  slotId: string | null;
}

// ---- Small texts ----

/**
 * A short fingerprint of a text (FNV-1a over its UTF-16 units, then its length), for cache
 * keys of long sources such as data URLs and path data.
 */
export function sourceHash(text: string): string {
  const cached = hashCache.get(text);
  if (cached !== undefined) return cached;
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619);
  }
  const result = (hash >>> 0).toString(36) + text.length.toString(36);
  if (hashCache.size > 32) hashCache.clear();
  hashCache.set(text, result);
  return result;
}
const hashCache = new Map<string, string>();

/** Ascending numbers as runs: 1, 2, 3, 4 and 7 give "1–4, 7". */
export function numberRanges(numbers: readonly number[]): string {
  const parts: string[] = [];
  for (let i = 0; i < numbers.length; ) {
    let j = i;
    while (j + 1 < numbers.length && numbers[j + 1] === numbers[j] + 1) j++;
    parts.push(j > i ? `${numbers[i]}–${numbers[j]}` : String(numbers[i]));
    i = j + 1;
  }
  return parts.join(", ");
}

/** Which slots (numbered from 1 in the given order) hold which order: "A (1–3), B (5)". */
export function ordersSummary(slots: readonly Pick<Slot, "id">[], page: Page | null | undefined): string {
  if (!page) return "";
  const numbersByNote = new Map<string, number[]>();
  slots.forEach((slot, index) => {
    const note = contentOf(page, slot.id)?.note;
    if (!note) return;
    const numbers = numbersByNote.get(note);
    if (numbers) numbers.push(index + 1);
    else numbersByNote.set(note, [index + 1]);
  });
  return Array.from(numbersByNote, ([note, numbers]) => `${note} (${numberRanges(numbers)})`).join(", ");
}

/** The variable a placeholder reads, lower-cased: "{$Order|upper}" reads "$order". */
function placeholderOperand(inner: string): string {
  return inner.split("?")[0].split("|")[0].trim().toLowerCase();
}

/** True when a text element shows the order reference of its slot or the sheet's orders. */
export function usesOrderPlaceholder(template: Pick<Template, "elements">): boolean {
  return (template.elements ?? []).some(
    (element) =>
      element.kind === "text" &&
      listPlaceholders(element.text).some((inner) => {
        const operand = placeholderOperand(inner);
        return operand === "$order" || operand === "$orders";
      }),
  );
}

function contextDate(date: PageContext["date"]): Date {
  const value = date === undefined ? new Date() : new Date(date);
  return Number.isNaN(value.getTime()) ? new Date() : value;
}

// ---- Placing ----

function fillOrderSlots(template: ElementTemplate, page: Page | null | undefined): Slot[] {
  return sortByFillOrder(slotsOfPage(template, page), template.fillOrder);
}

/** Every copy of the template's elements on one sheet (or on the blank template without a page). */
export function placedElements(
  template: ElementTemplate,
  page: Page | null | undefined,
  options: ElementOptions = {},
): ElementInstance[] {
  const elements = (template.elements ?? []).filter((element) =>
    options.layer === "behind" ? isBehindImageElement(element) : options.layer === "front" ? !isBehindImageElement(element) : true,
  );
  if (elements.length === 0) return [];

  const context = options.context ?? {};
  const slots = fillOrderSlots(template, page);
  const date = contextDate(context.date);
  const reference = context.reference || context.name || "";
  const pageVars: Record<string, string> = {
    page: String(options.pageNumber ?? 1),
    pages: String(options.pageCount ?? 1),
    reference,
    name: context.name ?? "",
    template: template.name,
    date: date.toLocaleDateString(),
    time: date.toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" }),
    orders: ordersSummary(slots, page) || reference,
  };
  const scope = pathContext(context.data ?? {});

  const instances: ElementInstance[] = [];
  for (const el of elements) {
    if (el.anchor !== "slot") {
      instances.push({ el, m: identityMatrix, rotation: 0, vars: pageVars, scope, slotId: null });
      continue;
    }
    slots.forEach((slot, index) => {
      const content = page ? contentOf(page, slot.id) : undefined;
      if (el.filledOnly && page && isContentEmpty(content)) return;
      const meta = content?.imageId ? options.imageMeta?.[content.imageId] : undefined;
      const vars = {
        ...pageVars,
        slot: String(index + 1),
        photo: meta ? fileStem(meta.name) : "",
        text: content?.text?.text ?? "",
        order: content?.note || reference,
      };
      instances.push({ el, m: slotTransform(slot), rotation: slot.rotation ?? 0, vars, scope, slotId: slot.id });
    });
  }
  return instances;
}

// ---- Texts ----

/** Where an expanded text element lies and how it is drawn. */
export interface ElementTextLayout {
  /** The expanded lines; empty ones keep their place. */
  lines: string[];
  /** Set as PDF text items; otherwise drawn as one picture. */
  vector: boolean;
  /** Font size in mm, after fitting `maxWidth`. */
  size: number;
  /** The widest line in mm. */
  width: number;
  lineHeight: number;
  height: number;
  /** The block's left edge relative to the anchor: 0, -width ÷ 2 or -width. */
  left: number;
  /** The element's point on the page. */
  anchor: Point;
  /** Degrees on the page. */
  rotation: number;
  /** Baseline of each line below the anchor, along the turned y axis. */
  baselines: number[];
  items: DisplayItem[];
}

function textMatrix(layout: Pick<ElementTextLayout, "anchor" | "rotation">): Matrix {
  const r = (layout.rotation * Math.PI) / 180;
  return [Math.cos(r), Math.sin(r), -Math.sin(r), Math.cos(r), layout.anchor.x, layout.anchor.y];
}

function fillTextLines(context: AnyContext2D, el: TextElement, size: number, lines: readonly string[], baselines: readonly number[], pxPerMm: number) {
  // Set at the target's pixel size, so glyphs are hinted for the real resolution.
  context.save();
  context.scale(1 / pxPerMm, 1 / pxPerMm);
  context.font = `${el.bold ? "bold " : ""}${(size * pxPerMm).toFixed(2)}px ${ELEMENT_FONT}`;
  context.fillStyle = el.color;
  context.textAlign = el.align;
  context.textBaseline = "alphabetic";
  lines.forEach((line, i) => {
    if (line) context.fillText(line, 0, baselines[i] * pxPerMm);
  });
  context.restore();
}

/** The expanded text of one instance laid out, or null when it expands to nothing but white space. */
export function layoutElementText(
  el: TextElement,
  instance: Pick<ElementInstance, "m" | "rotation" | "vars" | "scope" | "slotId">,
  options: Pick<ElementOptions, "preview" | "vectorOnly"> = {},
): ElementTextLayout | null {
  const text = renderTemplate(el.text, instance.scope, { vars: instance.vars, dropEmptyLines: true, preview: options.preview });
  if (text.trim() === "") return null;
  const lines = text.split("\n");
  const vector = options.vectorOnly === true || isWinAnsiText(lines);
  const measureStyle = { fontFamily: ELEMENT_FONT, bold: el.bold, italic: false };

  let size = (Math.max(0.5, el.size) * 25.4) / 72;
  const measure = (line: string) => (vector ? helveticaTextWidth(line, size, el.bold) : measureTextWidth(line, size, measureStyle));
  let width = Math.max(0, ...lines.map(measure));
  if (el.maxWidth > 0 && width > el.maxWidth) {
    size *= el.maxWidth / width;
    width = el.maxWidth;
  }
  const lineHeight = 1.2 * size;
  const height = lines.length * lineHeight;
  const anchor = applyMatrix(instance.m, { x: el.x, y: el.y });
  const rotation = el.rotation + instance.rotation;
  const left = el.align === "left" ? 0 : el.align === "center" ? -width / 2 : -width;
  const baselines = lines.map((_, i) => (i - (lines.length - 1) / 2) * lineHeight + 0.36 * size);
  const layout: ElementTextLayout = { lines, vector, size, width, lineHeight, height, left, anchor, rotation, baselines, items: [] };

  if (vector) {
    const r = (rotation * Math.PI) / 180;
    lines.forEach((line, i) => {
      if (!line) return;
      const y = baselines[i];
      layout.items.push({
        kind: "text",
        x: anchor.x - y * Math.sin(r),
        y: anchor.y + y * Math.cos(r),
        text: line,
        size,
        color: el.color,
        align: el.align,
        bold: el.bold,
        ...(rotation !== 0 ? { rotation } : {}),
      });
    });
    return layout;
  }

  const grow = 0.4 * size;
  layout.items.push({
    kind: "raster",
    key: `el:${el.id}:${instance.slotId ?? "page"}:${size.toFixed(3)}:${el.color}:${el.bold}:${el.align}:${text}`,
    matrix: textMatrix(layout),
    box: { x: left - grow, y: -height / 2 - grow, w: width + 2 * grow, h: height + 2 * grow },
    clip: null,
    photo: false,
    draw: (context, pxPerMm) => fillTextLines(context, el, size, lines, baselines, pxPerMm),
  });
  return layout;
}

// ---- Pictures ----

const decodedImages = new Map<string, Promise<CanvasImageSource | null>>();
const MAX_DECODED_IMAGES = 8;

async function decodeDataUrl(src: string): Promise<CanvasImageSource | null> {
  try {
    if (typeof createImageBitmap === "function") {
      const comma = src.indexOf(",");
      const mime = /^data:([^;,]+)/.exec(src)?.[1] || "image/png";
      const binary = atob(src.slice(comma + 1));
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      return await createImageBitmap(new Blob([bytes], { type: mime }));
    }
    if (typeof Image === "function") {
      const image = new Image();
      image.src = src;
      await image.decode();
      return image;
    }
  } catch {
    // A damaged picture draws nothing.
  }
  return null;
}

/** The decoded picture of an element's data URL (one decoding per source, the last eight kept); null when it cannot be decoded. */
export function decodeElementImage(src: string): Promise<CanvasImageSource | null> {
  const cached = decodedImages.get(src);
  if (cached) return cached;
  if (decodedImages.size >= MAX_DECODED_IMAGES) decodedImages.delete(decodedImages.keys().next().value as string);
  const decoding = decodeDataUrl(src);
  decodedImages.set(src, decoding);
  return decoding;
}

/** The element's own box on its anchor: placed at x, y and turned about its centre. */
function imageBoxMatrix(instance: Pick<ElementInstance, "m">, el: ImageElement): Matrix {
  return multiplyMatrix(instance.m, slotTransform({ x: el.x, y: el.y, w: el.w, h: el.h, rotation: el.rotation }));
}

function imageItem(el: ImageElement, instance: ElementInstance): RasterItem | null {
  if (!el.src || el.w <= 0 || el.h <= 0 || el.opacity <= 0) return null;
  const { w, h, opacity, src } = el;
  return {
    kind: "raster",
    key: `img:${sourceHash(src)}:${w.toFixed(3)}x${h.toFixed(3)}:${opacity}`,
    matrix: imageBoxMatrix(instance, el),
    box: { x: 0, y: 0, w, h },
    clip: null,
    photo: opacity >= 1 && src.startsWith("data:image/jpeg"),
    maxPxPerMm: Math.max(1.15 * Math.max(el.pxW / w, el.pxH / h, 1), MIN_RASTER_PX_PER_MM),
    href: src,
    ...(opacity < 1 ? { opacity } : {}),
    draw: async (context) => {
      const picture = await decodeElementImage(src);
      if (!picture) return;
      context.save();
      context.globalAlpha *= opacity;
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = "high";
      context.drawImage(picture, 0, 0, w, h);
      context.restore();
    },
  };
}

// ---- Items and boxes ----

/** The display items of the template's elements on one sheet. */
export function pageElementItems(template: ElementTemplate, page: Page | null | undefined, options: ElementOptions = {}): DisplayItem[] {
  const items: DisplayItem[] = [];
  for (const instance of placedElements(template, page, options)) {
    const el = instance.el;
    if (el.kind === "line") {
      items.push({
        kind: "path",
        path: [
          { t: "M", x: el.x1, y: el.y1 },
          { t: "L", x: el.x2, y: el.y2 },
        ],
        matrix: instance.m,
        stroke: { color: el.color, width: el.width, ...(el.dashed ? { dash: LINE_DASH } : {}) },
      });
    } else if (el.kind === "image") {
      const item = imageItem(el, instance);
      if (item) items.push(item);
    } else {
      const layout = layoutElementText(el, instance, options);
      if (layout) items.push(...layout.items);
    }
  }
  return items;
}

/** An element copy's selection box: `box` in the coordinates that `matrix` maps to the page. */
export interface ElementBox {
  id: string;
  slotId: string | null;
  /** The instance's own matrix (element coordinates to page mm). */
  parent: Matrix;
  matrix: Matrix;
  box: Rect;
}

/** The boxes of every element copy on the sheet; `linePad` widens thin lines for picking. */
export function pageElementBoxes(
  template: ElementTemplate,
  page: Page | null | undefined,
  options: ElementOptions & { linePad?: number } = {},
): ElementBox[] {
  const boxes: ElementBox[] = [];
  for (const instance of placedElements(template, page, options)) {
    const el = instance.el;
    const base = { id: el.id, slotId: instance.slotId, parent: instance.m };
    if (el.kind === "image") {
      boxes.push({ ...base, matrix: imageBoxMatrix(instance, el), box: { x: 0, y: 0, w: el.w, h: el.h } });
    } else if (el.kind === "line") {
      const dx = el.x2 - el.x1;
      const dy = el.y2 - el.y1;
      const length = Math.hypot(dx, dy);
      const [ux, uy] = length > 1e-6 ? [dx / length, dy / length] : [1, 0];
      const u = Math.max(el.width / 2, options.linePad ?? 0);
      boxes.push({
        ...base,
        matrix: multiplyMatrix(instance.m, [ux, uy, -uy, ux, el.x1, el.y1]),
        box: { x: -u, y: -u, w: length + 2 * u, h: 2 * u },
      });
    } else {
      const layout = layoutElementText(el, instance, options);
      if (!layout) continue;
      boxes.push({
        ...base,
        matrix: textMatrix(layout),
        box: { x: layout.left, y: -layout.height / 2, w: layout.width, h: layout.height },
      });
    }
  }
  return boxes;
}

/** The box's corners on the page: top left, top right, bottom right, bottom left. */
export function elementCorners(box: Pick<ElementBox, "matrix" | "box">): Point[] {
  const { x, y, w, h } = box.box;
  return [
    { x, y },
    { x: x + w, y },
    { x: x + w, y: y + h },
    { x, y: y + h },
  ].map((point) => applyMatrix(box.matrix, point));
}

// ---- The automatic order number ----

const AUTO_ORDER_ID = "auto-order-number";
const MIN_LABEL_GAP = 2.2;
const EPSILON = 0.01;

function normalisedTurn(degrees: number): number {
  const rounded = Math.round(degrees * 100) / 100;
  return ((rounded % 360) + 360) % 360;
}

/**
 * The free room after the boxes along one axis: for each box, the distance from its far edge
 * to the next box that lies beyond it and overlaps it across the axis, or to the limit.
 */
function freeGap(boxes: readonly Rect[], axis: "x" | "y", limit: number): number {
  const along = axis === "y" ? (r: Rect) => [r.y, r.y + r.h] : (r: Rect) => [r.x, r.x + r.w];
  const across = axis === "y" ? (r: Rect) => [r.x, r.x + r.w] : (r: Rect) => [r.y, r.y + r.h];
  let smallest = Infinity;
  for (const box of boxes) {
    const far = along(box)[1];
    const [from, to] = across(box);
    let room = limit - far;
    for (const other of boxes) {
      if (other === box) continue;
      const [start] = along(other);
      const [otherFrom, otherTo] = across(other);
      if (start >= far - EPSILON && otherFrom < to - EPSILON && otherTo > from + EPSILON) room = Math.min(room, start - far);
    }
    smallest = Math.min(smallest, room);
  }
  return smallest;
}

function labelSize(roomMm: number): number {
  return (0.7 * roomMm) / MM_PER_PT;
}

/** A label beside every filled slot when the slots are alike and leave room, else one label for the sheet. */
function slotLabel(template: Template, boxes: readonly Rect[], bleed: number): TextElement | null {
  const [first] = template.slots;
  if (!first || isPackTemplate(template)) return null;
  const turn = normalisedTurn(first.rotation ?? 0);
  const alike = template.slots.every(
    (slot) =>
      Math.abs(slot.w - first.w) <= EPSILON && Math.abs(slot.h - first.h) <= EPSILON && normalisedTurn(slot.rotation ?? 0) === turn,
  );
  if (!alike) return null;
  const box = boxes[0];
  const gapBelow = freeGap(boxes, "y", template.page.height);
  const gapRight = freeGap(boxes, "x", template.page.width);
  let offset: Point;
  let gap: number;
  let rotation: number;
  let across: number;
  if (gapBelow >= MIN_LABEL_GAP) {
    [offset, gap, rotation, across] = [{ x: 0, y: box.h / 2 + gapBelow / 2 }, gapBelow, normalisedTurn(-turn), box.w];
  } else if (gapRight >= MIN_LABEL_GAP) {
    [offset, gap, rotation, across] = [{ x: box.w / 2 + gapRight / 2, y: 0 }, gapRight, normalisedTurn(-90 - turn), box.h];
  } else {
    return null;
  }
  // The offset is along the page's axes; the element lives in the turned slot's own box.
  const t = (turn * Math.PI) / 180;
  return newTextElement({
    id: AUTO_ORDER_ID,
    anchor: "slot",
    filledOnly: true,
    text: "{$order}",
    size: Math.min(8, labelSize(gap)),
    rotation,
    maxWidth: Math.max(0, across - 2 * bleed),
    x: first.w / 2 + offset.x * Math.cos(t) + offset.y * Math.sin(t),
    y: first.h / 2 - offset.x * Math.sin(t) + offset.y * Math.cos(t),
  });
}

function pageLabel(template: Template, boxes: readonly Rect[]): TextElement {
  const { width: W, height: H } = template.page;
  const edge = (values: number[], pick: (...v: number[]) => number) => (values.length ? pick(...values) : 0);
  const top = edge(boxes.map((b) => b.y), Math.min);
  const bottom = H - edge(boxes.map((b) => b.y + b.h), Math.max);
  const left = edge(boxes.map((b) => b.x), Math.min);
  const right = W - edge(boxes.map((b) => b.x + b.w), Math.max);
  const candidates = [
    { room: top, x: W / 2, y: top / 2, rotation: 0, across: W },
    { room: bottom, x: W / 2, y: H - bottom / 2, rotation: 0, across: W },
    { room: left, x: left / 2, y: H / 2, rotation: 270, across: H },
    { room: right, x: W - right / 2, y: H / 2, rotation: 270, across: H },
  ];
  const best = candidates.reduce((winner, candidate) => (candidate.room > winner.room ? candidate : winner));
  return newTextElement({
    id: AUTO_ORDER_ID,
    anchor: "page",
    filledOnly: false,
    text: "Orders by shape: {$orders}",
    size: Math.max(4, Math.min(8, labelSize(Math.max(0, best.room)))),
    rotation: best.rotation,
    maxWidth: Math.max(10, best.across - 10),
    x: best.x,
    y: best.y,
  });
}

/** The order-number label for sheets that carry several orders' items. */
export function autoOrderNumberElement(template: Template): TextElement {
  const bleed = Math.max(0, template.guides.bleed);
  const boxes = template.slots.map((slot) => slotBounds(slot, bleed));
  return slotLabel(template, boxes, bleed) ?? pageLabel(template, boxes);
}
