// Reading and writing templates: the normaliser every stored or imported template passes
// through, and the template file (.vntpl) text. A bad field falls back to its default; only a
// value that is not a template record at all is refused.
import { newId } from "../app/helpers";
import { normaliseColorAdjust } from "../output/colorAdjust";
import { normaliseElements } from "../output/pageElement";
import { MAX_TEMPLATE_SLOTS } from "./generator";
import { boolOr, clampNumber, clampText, colourOr, isRecord } from "./normalise";
import {
  defaultCutSettings,
  defaultTextStyle,
  newGenerator,
  shapeKinds,
  templateCategories,
  turnModes,
  type CutSettings,
  type CutStyle,
  type Generator,
  type Margins,
  type RegistrationMarks,
  type Shape,
  type Slot,
  type Template,
  type TemplateGuides,
  type TextStyle,
} from "./template";
import type { UnitCode } from "./units";

export const TEMPLATE_FILE_EXTENSION = "vntpl";
export const templateFileFilter = { name: "Varnel template", extensions: [TEMPLATE_FILE_EXTENSION] };

const MAX_ID_LENGTH = 64;
const DEFAULT_NAME = "Imported template";

export class TemplateError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "TemplateError";
  }
}

export interface ParseTemplateOptions {
  /** Keep the record's own id (stored templates); files always get a new one. */
  keepId?: boolean;
}

/** One of the allowed texts, else the default. */
function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function recordOf(value: unknown): Record<string, unknown> {
  return isRecord(value) ? value : {};
}

function wholeNumber(value: unknown, fallback: number, min: number, max: number): number {
  return Math.round(clampNumber(value, fallback, min, max));
}

// ---- Shapes ----

/** The shape's kind, and each of its optional fields that the input holds, clamped. */
export function normaliseShape(raw: unknown): Shape {
  const input = recordOf(raw);
  const shape: Shape = { kind: oneOf(input.kind, shapeKinds, "rect") };
  if (input.radius !== undefined) shape.radius = clampNumber(input.radius, 3, 0, 1000);
  if (input.sides !== undefined) shape.sides = wholeNumber(input.sides, 6, 3, 64);
  if (input.points !== undefined) shape.points = wholeNumber(input.points, 5, 3, 64);
  if (input.innerRatio !== undefined) shape.innerRatio = clampNumber(input.innerRatio, 0.5, 0.05, 0.98);
  if (input.angle !== undefined) shape.angle = clampNumber(input.angle, 0, -360, 360);
  if (typeof input.d === "string") shape.d = input.d.slice(0, 100_000);
  if (input.border !== undefined) shape.border = clampNumber(input.border, 3.175, 0, 100);
  if (input.borderColor !== undefined) {
    shape.borderColor = input.borderColor === null ? null : colourOr(input.borderColor, "#ffffff");
  }
  return shape;
}

// ---- Text styles ----

const textStyleKeys: readonly (keyof TextStyle)[] = [
  "fontFamily",
  "fontSize",
  "bold",
  "italic",
  "color",
  "align",
  "vAlign",
  "lineHeight",
  "padding",
  "indentLeft",
  "indentRight",
  "autoShrink",
  "curve",
  "outlineColor",
  "outlineWidth",
];

export function normaliseTextStyle(raw: unknown): TextStyle {
  const input = recordOf(raw);
  const d = defaultTextStyle;
  return {
    fontFamily: clampText(input.fontFamily, d.fontFamily, 200),
    fontSize: clampNumber(input.fontSize, d.fontSize, 1, 500),
    bold: boolOr(input.bold, d.bold),
    italic: boolOr(input.italic, d.italic),
    color: colourOr(input.color, d.color),
    align: oneOf(input.align, ["left", "center", "right"], d.align),
    vAlign: oneOf(input.vAlign, ["top", "middle", "bottom"], d.vAlign),
    lineHeight: clampNumber(input.lineHeight, d.lineHeight, 0.5, 4),
    padding: clampNumber(input.padding, d.padding, 0, 200),
    ...(input.indentLeft ? { indentLeft: clampNumber(input.indentLeft, 0, 0, 1000) } : {}),
    ...(input.indentRight ? { indentRight: clampNumber(input.indentRight, 0, 0, 1000) } : {}),
    autoShrink: boolOr(input.autoShrink, d.autoShrink),
    curve: oneOf(input.curve, ["none", "top", "bottom"], d.curve),
    outlineColor: input.outlineColor ? colourOr(input.outlineColor, "#ffffff") : null,
    outlineWidth: clampNumber(input.outlineWidth, d.outlineWidth, 0, 20),
  };
}

/** Only the style keys the input holds, each normalised; nothing when none remains. */
export function normalisePartialTextStyle(raw: unknown): Partial<TextStyle> | undefined {
  if (!isRecord(raw)) return undefined;
  const full = normaliseTextStyle(raw);
  const partial: Partial<TextStyle> = {};
  for (const key of Object.keys(raw)) {
    if (!textStyleKeys.includes(key as keyof TextStyle)) continue;
    const value = full[key as keyof TextStyle];
    if (value !== undefined) Object.assign(partial, { [key]: value });
  }
  return Object.keys(partial).length > 0 ? partial : undefined;
}

// ---- Slots ----

function normaliseSlot(raw: unknown): Slot {
  const input = recordOf(raw);
  const slot: Slot = {
    id: typeof input.id === "string" && input.id ? input.id.slice(0, MAX_ID_LENGTH) : newId("s"),
    x: clampNumber(input.x, 0),
    y: clampNumber(input.y, 0),
    w: clampNumber(input.w, 10, 0.5, 5000),
    h: clampNumber(input.h, 10, 0.5, 5000),
    rotation: clampNumber(input.rotation, 0, -360, 360),
    shape: normaliseShape(input.shape),
  };
  const text = normalisePartialTextStyle(input.text);
  if (text) slot.text = text;
  return slot;
}

/** Every entry up to the limit becomes a slot; a repeated id is replaced by a new one (the first keeps it). */
export function normaliseTemplateSlots(raw: unknown): Slot[] {
  if (!Array.isArray(raw)) return [];
  const seen = new Set<string>();
  return raw.slice(0, MAX_TEMPLATE_SLOTS).map((entry) => {
    const slot = normaliseSlot(entry);
    while (seen.has(slot.id)) slot.id = newId("s");
    seen.add(slot.id);
    return slot;
  });
}

// ---- Generator ----

function normaliseCount(value: unknown): number | null {
  if (value === null || value === undefined) return null;
  return wholeNumber(value, 1, 1, 500);
}

function normaliseMargins(raw: unknown, fallback: Margins): Margins {
  const input = recordOf(raw);
  return {
    top: clampNumber(input.top, fallback.top, 0, 2000),
    right: clampNumber(input.right, fallback.right, 0, 2000),
    bottom: clampNumber(input.bottom, fallback.bottom, 0, 2000),
    left: clampNumber(input.left, fallback.left, 0, 2000),
  };
}

export function normaliseGenerator(raw: unknown): Generator | null {
  if (!isRecord(raw)) return null;
  const d = newGenerator();
  const gen: Generator = {
    arrangement: oneOf(raw.arrangement, ["grid", "nest", "pack"], d.arrangement),
    shape: normaliseShape(raw.shape),
    itemW: clampNumber(raw.itemW, d.itemW, 0.5, 2000),
    itemH: clampNumber(raw.itemH, d.itemH, 0.5, 2000),
    cols: normaliseCount(raw.cols),
    rows: normaliseCount(raw.rows),
    gapX: clampNumber(raw.gapX, d.gapX, -100, 500),
    gapY: clampNumber(raw.gapY, d.gapY, -100, 500),
    margins: normaliseMargins(raw.margins, d.margins),
    alignX: oneOf(raw.alignX, ["start", "center", "end"], d.alignX),
    alignY: oneOf(raw.alignY, ["start", "center", "end"], d.alignY),
    rotation: clampNumber(raw.rotation, d.rotation, -360, 360),
  };
  if (turnModes.includes(raw.turn as never)) gen.turn = raw.turn as Generator["turn"];
  return gen;
}

// ---- Guides, cut and registration ----

function normaliseGuides(raw: unknown): TemplateGuides {
  const input = recordOf(raw);
  return {
    bleed: clampNumber(input.bleed, 0, 0, 100),
    safe: clampNumber(input.safe, 0, 0, 500),
    face: clampNumber(input.face, 0, 0, 500),
  };
}

const cutStyles: readonly CutStyle[] = ["none", "outline", "dashed", "marks", "outline+marks", "center", "gutters"];

function normaliseCut(raw: unknown): CutSettings {
  const input = recordOf(raw);
  const d = defaultCutSettings;
  const cut: CutSettings = {
    style: oneOf(input.style, cutStyles, d.style),
    color: colourOr(input.color, d.color),
    width: clampNumber(input.width, d.width, 0.01, 5),
    markLength: clampNumber(input.markLength, d.markLength, 0.5, 50),
    markGap: clampNumber(input.markGap, d.markGap, 0, 50),
  };
  const axes = ["columns", "rows", "both"] as const;
  if (axes.includes(input.gutterAxes as never)) cut.gutterAxes = input.gutterAxes as CutSettings["gutterAxes"];
  return cut;
}

export function normaliseRegistration(raw: unknown): RegistrationMarks | null {
  if (!isRecord(raw) || raw.kind !== "silhouette") return null;
  return {
    kind: "silhouette",
    inset: clampNumber(raw.inset, 10, 0, 100),
    length: clampNumber(raw.length, 20, 2, 200),
    thickness: clampNumber(raw.thickness, 0.5, 0.1, 5),
  };
}

function normaliseTags(raw: unknown): string[] {
  if (!Array.isArray(raw)) return [];
  return raw
    .filter((tag): tag is string => typeof tag === "string")
    .slice(0, 20)
    .map((tag) => tag.slice(0, 40));
}

// ---- The record ----

function templateId(raw: Record<string, unknown>, keepId: boolean): string {
  // An empty stored id would collide with every other one: such a record gets a new id.
  if (keepId && typeof raw.id === "string" && raw.id) return raw.id.slice(0, MAX_ID_LENGTH);
  return newId("tpl");
}

/** A template rebuilt from a stored or imported value; throws `TemplateError` for anything that is not one. */
export function parseTemplate(raw: unknown, options: ParseTemplateOptions = {}): Template {
  if (!isRecord(raw)) throw new TemplateError("Not a Varnel template file.");
  if (raw.schema !== "varnel.template") {
    throw new TemplateError("This file is not a Varnel template (missing schema marker).");
  }
  const now = Date.now();
  const page = recordOf(raw.page);
  const colorAdjust = normaliseColorAdjust(raw.colorAdjust);
  const elements = normaliseElements(raw.elements);
  const template: Template = {
    schema: "varnel.template",
    version: 1,
    id: templateId(raw, options.keepId === true),
    name: clampText(raw.name, DEFAULT_NAME, 120) || DEFAULT_NAME,
    description: clampText(raw.description, "", 2000),
    category: oneOf(raw.category, templateCategories, "custom"),
    tags: normaliseTags(raw.tags),
    page: { width: clampNumber(page.width, 215.9, 10, 5000), height: clampNumber(page.height, 279.4, 10, 5000) },
    units: oneOf<UnitCode>(raw.units, ["mm", "cm", "in", "pt"], "in"),
    slots: normaliseTemplateSlots(raw.slots),
    generator: normaliseGenerator(raw.generator),
    guides: normaliseGuides(raw.guides),
    cut: normaliseCut(raw.cut),
    fillOrder: raw.fillOrder === "columns" ? "columns" : "rows",
    text: normaliseTextStyle(raw.text),
    ...(raw.buttonFace !== undefined && raw.buttonFace !== null && {
      buttonFace: clampNumber(raw.buttonFace, 0, 0, 1000),
    }),
    reference: null,
    ...(colorAdjust && { colorAdjust }),
    ...(elements && { elements }),
    ...(raw.registration ? { registration: normaliseRegistration(raw.registration) } : {}),
    createdAt: clampNumber(raw.createdAt, now, 0, 1e15),
    updatedAt: now,
  };
  return template;
}

// The order in which a template file lists the record's fields.
const fileKeyOrder: readonly (keyof Template)[] = [
  "schema",
  "version",
  "id",
  "name",
  "description",
  "category",
  "tags",
  "page",
  "units",
  "slots",
  "generator",
  "guides",
  "cut",
  "fillOrder",
  "text",
  "buttonFace",
  "colorAdjust",
  "elements",
  "registration",
  "createdAt",
  "updatedAt",
];

// Kept only in the program: never written to a file.
const keysNotInFiles = new Set<string>(["builtIn", "reference", "exportedBy"]);

/** The .vntpl text of a template: its fields in file order, `exportedBy` last, indented by 2 spaces. */
export function serialiseTemplate(template: Template): string {
  const record: Record<string, unknown> = {};
  const source = template as unknown as Record<string, unknown>;
  for (const key of fileKeyOrder) record[key] = source[key];
  // Fields added to the record later are written after the known ones rather than lost.
  for (const key of Object.keys(source)) {
    if (!(key in record) && !keysNotInFiles.has(key)) record[key] = source[key];
  }
  record.exportedBy = "Varnel";
  return JSON.stringify(record, null, 2);
}
