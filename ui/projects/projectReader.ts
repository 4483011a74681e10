// Reading a layout that comes from outside the program (a package file, or the layout kept
// in a product): every field is checked and clamped, unusable entries are dropped, and only
// a value that is not a layout at all is refused.
import { newId } from "../app/helpers";
import { normaliseColorAdjust } from "../output/colorAdjust";
import { normalisePartialTextStyle, normaliseTemplateSlots, parseTemplate } from "../templates/templateFile";
import { clampNumber, clampText, isRecord } from "../templates/normalise";
import { isPackTemplate } from "../templates/slots";
import type { Template } from "../templates/template";
import type { TracePoint } from "../templates/traceTypes";
import type { ImageMeta, ImageOutline, TraceOptions } from "./imageMeta";
import {
  MAX_NAME_LENGTH,
  PROJECT_SCHEMA,
  createPage,
  type BinEntry,
  type ContentAdjust,
  type OutputDpi,
  type Page,
  type Project,
  type ProjectOutput,
  type SlotContent,
} from "./project";

/** A layout that cannot be read; the message is shown to the user as it is. */
export class ProjectError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ProjectError";
  }
}

/** Reads the layout's template; callers pass the template file reader keeping ids. */
export type TemplateReader = (raw: unknown) => Template;

export const MAX_PAGES = 2000;
export const MAX_OUTLINE_LENGTH = 400_000;
const MAX_IMAGE_NAME = 300;
const MAX_MIME = 100;
const MAX_BACKGROUND = 32;
const MAX_TEXT = 5000;
const MAX_STICKER_SIZE = 2000;
const MAX_ZOOM = 20;
const MAX_QUANTITY = 10_000;
const MAX_SPOT_NAME = 60;
const MAX_PRODUCT_ID = 64;
const MAX_TRACE_HOLES = 100;
const DEFAULT_NAME = "Imported project";
const OUTPUT_DPIS: readonly OutputDpi[] = [150, 200, 300, 450, 600];

/** Files an entry under any key, "__proto__" included, without touching the prototype. */
export function putEntry<T>(record: Record<string, T>, key: string, value: T): void {
  Object.defineProperty(record, key, { value, enumerable: true, writable: true, configurable: true });
}

function finiteNumber(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

/** A number (or a text read as one) that is not 0, else the default. */
function nonZeroOr(value: unknown, fallback: number): number {
  const n = clampNumber(value, 0, -Infinity, Infinity);
  return n === 0 ? fallback : n;
}

function isPoint(value: unknown): value is TracePoint {
  return isRecord(value) && finiteNumber(value.x) !== undefined && finiteNumber(value.y) !== undefined;
}

function outlineText(value: unknown): value is string {
  return typeof value === "string" && value.length > 0 && value.length <= MAX_OUTLINE_LENGTH;
}

/** A traced outline as stored, or nothing (the photo is traced again when needed). */
export function sanitiseOutline(raw: unknown): ImageOutline | undefined {
  if (!isRecord(raw) || !outlineText(raw.d)) return undefined;
  if (raw.source !== "alpha" && raw.source !== "background" && raw.source !== "rect") return undefined;
  const outline: ImageOutline = { d: raw.d, source: raw.source };
  if (outlineText(raw.holes)) outline.holes = raw.holes;
  return outline;
}

/** The trace options that are usable, or nothing when none is. */
export function sanitiseTrace(raw: unknown): TraceOptions | undefined {
  if (!isRecord(raw)) return undefined;
  const trace: TraceOptions = {};
  if (isPoint(raw.background)) trace.background = { x: raw.background.x, y: raw.background.y };
  const tolerance = finiteNumber(raw.tolerance);
  if (tolerance !== undefined) trace.tolerance = Math.min(255, Math.max(0, tolerance));
  if (Array.isArray(raw.holes)) {
    const holes = raw.holes.slice(0, MAX_TRACE_HOLES).filter(isPoint).map(({ x, y }) => ({ x, y }));
    if (holes.length > 0) trace.holes = holes;
  }
  return Object.keys(trace).length > 0 ? trace : undefined;
}

function readImage(id: string, raw: Record<string, unknown>, now: number): ImageMeta {
  const meta: ImageMeta = {
    id,
    name: clampText(raw.name, "image", MAX_IMAGE_NAME),
    width: nonZeroOr(raw.width, 1),
    height: nonZeroOr(raw.height, 1),
    bytes: clampNumber(raw.bytes, 0, 0, Number.MAX_SAFE_INTEGER),
    mime: clampText(raw.mime, "image/jpeg", MAX_MIME),
    addedAt: nonZeroOr(raw.addedAt, now),
  };
  const outline = sanitiseOutline(raw.outline);
  if (outline) meta.outline = outline;
  const trace = sanitiseTrace(raw.trace);
  if (trace) meta.trace = trace;
  return meta;
}

function readImages(raw: unknown, now: number): Record<string, ImageMeta> {
  const images: Record<string, ImageMeta> = {};
  if (!isRecord(raw)) return images;
  for (const [id, value] of Object.entries(raw)) {
    if (isRecord(value)) putEntry(images, id, readImage(id, value, now));
  }
  return images;
}

/** A sticker size: greater than 0 and at most 2000 mm, else none. */
function readSize(value: unknown): number | undefined {
  const size = clampNumber(value, 0, -Infinity, MAX_STICKER_SIZE);
  return size > 0 ? size : undefined;
}

function readAdjust(raw: unknown): ContentAdjust {
  const input = isRecord(raw) ? raw : {};
  const zoom = clampNumber(input.zoom, 0, -Infinity, MAX_ZOOM);
  return {
    fit: input.fit === "contain" ? "contain" : "cover",
    zoom: zoom > 0 ? zoom : 1,
    offsetX: clampNumber(input.offsetX, 0),
    offsetY: clampNumber(input.offsetY, 0),
    rotation: clampNumber(input.rotation, 0),
    flipH: input.flipH === true,
    flipV: input.flipV === true,
    ...normaliseColorAdjust(input),
  };
}

function readContent(raw: unknown, images: Record<string, ImageMeta>): SlotContent {
  const input = isRecord(raw) ? raw : {};
  const imageId = typeof input.imageId === "string" && Object.hasOwn(images, input.imageId) ? input.imageId : null;
  const text =
    isRecord(input.text) && typeof input.text.text === "string"
      ? { text: input.text.text.slice(0, MAX_TEXT), style: normalisePartialTextStyle(input.text.style) ?? {} }
      : null;
  const content: SlotContent = {
    imageId,
    adjust: readAdjust(input.adjust),
    background: typeof input.background === "string" ? input.background.slice(0, MAX_BACKGROUND) : null,
    text,
  };
  const size = readSize(input.size);
  if (size !== undefined) content.size = size;
  return content;
}

function readPage(raw: unknown, template: Template, images: Record<string, ImageMeta>): Page {
  const input = isRecord(raw) ? raw : {};
  const page: Page = { id: typeof input.id === "string" ? input.id : newId("pg"), contents: {} };
  let allowed = template.slots;
  if (isPackTemplate(template)) {
    page.slots = normaliseTemplateSlots(input.slots);
    allowed = page.slots;
  }
  const slotIds = new Set(allowed.map((slot) => slot.id));
  if (isRecord(input.contents)) {
    for (const [slotId, value] of Object.entries(input.contents)) {
      if (!slotIds.has(slotId) || value === undefined || value === null) continue;
      putEntry(page.contents, slotId, readContent(value, images));
    }
  }
  return page;
}

function readBin(raw: unknown, images: Record<string, ImageMeta>): BinEntry[] {
  if (!Array.isArray(raw)) return [];
  const bin: BinEntry[] = [];
  for (const value of raw) {
    if (!isRecord(value) || typeof value.imageId !== "string" || !Object.hasOwn(images, value.imageId)) continue;
    const quantity = Math.round(Math.min(MAX_QUANTITY, Math.max(0, nonZeroOr(value.quantity, 1))));
    const entry: BinEntry = { imageId: value.imageId, quantity };
    const size = readSize(value.size);
    if (size !== undefined) entry.size = size;
    bin.push(entry);
  }
  return bin;
}

function readOutput(raw: unknown): ProjectOutput {
  const input = isRecord(raw) ? raw : {};
  const quality = finiteNumber(input.jpegQuality);
  const output: ProjectOutput = {
    cutLines: typeof input.cutLines === "boolean" ? input.cutLines : true,
    dpi: OUTPUT_DPIS.includes(input.dpi as OutputDpi) ? (input.dpi as OutputDpi) : 300,
    jpegQuality: quality !== undefined && quality > 0.3 && quality <= 1 ? quality : 0.92,
  };
  if (input.cutAs === "spot") output.cutAs = "spot";
  if (typeof input.spotName === "string" && input.spotName.trim() !== "") {
    output.spotName = input.spotName.trim().slice(0, MAX_SPOT_NAME);
  }
  return output;
}

/** The layout held in a raw JSON value, rebuilt field by field. */
export function parseProject(raw: unknown, readTemplate: TemplateReader): Project {
  if (!isRecord(raw)) throw new ProjectError("Not a Varnel project.");
  if (raw.schema !== PROJECT_SCHEMA) throw new ProjectError("This file is not a Varnel project.");
  const now = Date.now();
  const template = readTemplate({ ...(isRecord(raw.template) ? raw.template : {}), schema: "varnel.template" });
  const images = readImages(raw.images, now);
  const rawPages = Array.isArray(raw.pages) ? raw.pages.slice(0, MAX_PAGES) : [];
  const pages = rawPages.map((page) => readPage(page, template, images));
  if (pages.length === 0) pages.push(createPage());
  const project: Project = {
    schema: PROJECT_SCHEMA,
    version: 1,
    id: typeof raw.id === "string" ? raw.id : newId("prj"),
    name: typeof raw.name === "string" ? raw.name.slice(0, MAX_NAME_LENGTH) : DEFAULT_NAME,
    template,
    pages,
    images,
    bin: readBin(raw.bin, images),
    output: readOutput(raw.output),
    merge: null,
    createdAt: finiteNumber(raw.createdAt) ?? now,
    updatedAt: now,
  };
  if (typeof raw.productId === "string" && raw.productId !== "") project.productId = raw.productId.slice(0, MAX_PRODUCT_ID);
  return project;
}

/** `parseProject` with the template file reader, the template keeping its id: how every caller reads a layout. */
export function readOutsideLayout(raw: unknown): Project {
  return parseProject(raw, (template) => parseTemplate(template, { keepId: true }));
}
