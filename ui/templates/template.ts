// The template record: one printed sheet with its cut shapes ("slots") and settings.
// Lengths are millimetres, angles degrees, times milliseconds since 1970.
import type { ColorAdjust } from "../output/colorAdjust";
import type { PageElement } from "../output/pageElement";
import { deepClone, newId } from "../app/helpers";
import { generateLayout } from "./generator";
import { isPackTemplate } from "./slots";
import type { UnitCode } from "./units";

export type ShapeKind = "circle" | "ellipse" | "rect" | "roundRect" | "polygon" | "star" | "heart" | "path" | "contour";

/** A cut shape; the optional fields are kept whatever the kind. */
export interface Shape {
  kind: ShapeKind;
  /** Corner radius of a rounded rectangle. */
  radius?: number;
  /** Sides of a polygon. */
  sides?: number;
  /** Points of a star. */
  points?: number;
  /** Inner radius of a star as a share of the outer. */
  innerRatio?: number;
  /** Turn of a polygon or star. */
  angle?: number;
  /** SVG path data of a custom shape, stretched to the box. */
  d?: string;
  /** White border of a contour sticker around the photo's outline. */
  border?: number;
  borderColor?: string | null;
}

export type TextAlign = "left" | "center" | "right";
export type TextVAlign = "top" | "middle" | "bottom";
export type TextCurve = "none" | "top" | "bottom";

export interface TextStyle {
  fontFamily: string;
  /** Points. */
  fontSize: number;
  bold: boolean;
  italic: boolean;
  color: string;
  align: TextAlign;
  vAlign: TextVAlign;
  /** Multiple of the font size. */
  lineHeight: number;
  padding: number;
  indentLeft?: number;
  indentRight?: number;
  autoShrink: boolean;
  curve: TextCurve;
  outlineColor: string | null;
  outlineWidth: number;
}

export interface Slot {
  id: string;
  /** Top-left corner of the unrotated box. */
  x: number;
  y: number;
  w: number;
  h: number;
  /** About the box's centre. */
  rotation: number;
  shape: Shape;
  text?: Partial<TextStyle>;
}

export interface Margins {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export type Arrangement = "grid" | "nest" | "pack";
export type TurnMode = "none" | "quarter" | "eighth" | "any";
export type BoxAlign = "start" | "center" | "end";

export interface Generator {
  arrangement: Arrangement;
  shape: Shape;
  itemW: number;
  itemH: number;
  /** null: as many as fit. */
  cols: number | null;
  rows: number | null;
  gapX: number;
  gapY: number;
  margins: Margins;
  alignX: BoxAlign;
  alignY: BoxAlign;
  rotation: number;
  turn?: TurnMode;
}

export interface TemplateGuides {
  bleed: number;
  safe: number;
  face: number;
}

export type CutStyle = "none" | "outline" | "dashed" | "marks" | "outline+marks" | "center" | "gutters";

export interface CutSettings {
  style: CutStyle;
  color: string;
  width: number;
  markLength: number;
  markGap: number;
  gutterAxes?: "columns" | "rows" | "both";
}

export interface RegistrationMarks {
  kind: "silhouette";
  inset: number;
  length: number;
  thickness: number;
}

export interface ReferenceImage {
  dataUrl: string;
  opacity: number;
}

export type TemplateCategory = "button" | "magnet" | "sticker" | "label" | "card" | "photo" | "custom";

export interface Template {
  schema: "varnel.template";
  version: 1;
  id: string;
  name: string;
  description: string;
  category: TemplateCategory;
  tags: string[];
  page: { width: number; height: number };
  units: UnitCode;
  slots: Slot[];
  generator: Generator | null;
  guides: TemplateGuides;
  cut: CutSettings;
  fillOrder: "rows" | "columns";
  text: TextStyle;
  builtIn?: boolean;
  buttonFace?: number;
  reference: ReferenceImage | null;
  colorAdjust?: ColorAdjust;
  elements?: PageElement[];
  registration?: RegistrationMarks | null;
  createdAt: number;
  updatedAt: number;
}

export const shapeKinds: readonly ShapeKind[] = [
  "circle",
  "ellipse",
  "rect",
  "roundRect",
  "polygon",
  "star",
  "heart",
  "path",
  "contour",
];

export const turnModes: readonly TurnMode[] = ["none", "quarter", "eighth", "any"];

/** How each turn mode is offered to the user. */
export const turnModeLabels: Readonly<Record<TurnMode, { label: string; hint: string }>> = {
  none: { label: "Never", hint: "Stickers stay upright" },
  quarter: { label: "90°", hint: "Turn stickers a quarter turn at a time" },
  eighth: { label: "45°", hint: "Also try 45° turns, keeping them only when they fit more" },
  any: { label: "Any", hint: "Try every 15°: slowest" },
};

export const templateCategories: readonly TemplateCategory[] = [
  "button",
  "magnet",
  "sticker",
  "label",
  "card",
  "photo",
  "custom",
];

export const categoryLabels: Readonly<Record<TemplateCategory, string>> = {
  button: "Pin-back buttons",
  magnet: "Magnets",
  sticker: "Stickers",
  label: "Labels",
  card: "Cards",
  photo: "Photo prints",
  custom: "Custom",
};

export const defaultGuides: Readonly<TemplateGuides> = Object.freeze({ bleed: 0, safe: 0, face: 0 });

export const defaultCutSettings: Readonly<CutSettings> = Object.freeze({
  style: "outline",
  color: "#9a9a9a",
  width: 0.15,
  markLength: 4,
  markGap: 1.5,
});

export const defaultTextStyle: Readonly<TextStyle> = Object.freeze({
  fontFamily: "Helvetica, Arial, sans-serif",
  fontSize: 11,
  bold: false,
  italic: false,
  color: "#111111",
  align: "center",
  vAlign: "middle",
  lineHeight: 1.2,
  padding: 2,
  autoShrink: true,
  curve: "none",
  outlineColor: null,
  outlineWidth: 0,
});

/** Margins in the order of style sheets: all; top/bottom and sides; top, sides, bottom; top, right, bottom, left. */
export function makeMargins(a: number, b?: number, c?: number, d?: number): Margins {
  if (b === undefined) return { top: a, right: a, bottom: a, left: a };
  if (c === undefined) return { top: a, right: b, bottom: a, left: b };
  return { top: a, right: b, bottom: c, left: d ?? b };
}

/** A grid of as many items of the shape as fit, centred, 3 mm apart and a quarter inch in from the edges. */
export function newGenerator(shape: Shape = { kind: "circle" }, size = 50.8): Generator {
  return {
    arrangement: "grid",
    shape,
    itemW: size,
    itemH: size,
    cols: null,
    rows: null,
    gapX: 3,
    gapY: 3,
    margins: makeMargins(6.35),
    alignX: "center",
    alignY: "center",
    rotation: 0,
  };
}

export interface TemplateDescription {
  id?: string;
  name: string;
  description?: string;
  category?: TemplateCategory;
  tags?: string[];
  page: { width: number; height: number };
  units?: UnitCode;
  slots?: Slot[];
  gen?: Generator | null;
  guides?: Partial<TemplateGuides>;
  cut?: Partial<CutSettings>;
  fillOrder?: "rows" | "columns";
  text?: Partial<TextStyle>;
  builtIn?: boolean;
  buttonFace?: number;
}

/** A template from a description, taken as given (nothing is clamped); the slots come from the generator when none are given. */
export function makeTemplate(description: TemplateDescription): Template {
  const now = Date.now();
  const page = { width: description.page.width, height: description.page.height };
  const gen = description.gen ?? null;
  const slots = description.slots ?? (gen ? generateLayout(gen, page).slots : []);
  const template: Template = {
    schema: "varnel.template",
    version: 1,
    id: description.id ?? newId("tpl"),
    name: description.name,
    description: description.description ?? "",
    category: description.category ?? "custom",
    tags: description.tags ?? [],
    page,
    units: description.units ?? "in",
    slots,
    generator: gen,
    guides: { ...defaultGuides, ...description.guides },
    cut: { ...defaultCutSettings, ...description.cut },
    fillOrder: description.fillOrder ?? "rows",
    text: { ...defaultTextStyle, ...description.text },
    ...(description.builtIn !== undefined && { builtIn: description.builtIn }),
    ...(description.buttonFace !== undefined && { buttonFace: description.buttonFace }),
    reference: null,
    createdAt: now,
    updatedAt: now,
  };
  return template;
}

/** A deep copy that is the user's own: new ids throughout, never built in. */
export function duplicateTemplate(template: Template, name?: string): Template {
  const copy = deepClone(template);
  const now = Date.now();
  delete copy.builtIn;
  copy.id = newId("tpl");
  copy.name = name || `${template.name} copy`;
  copy.createdAt = now;
  copy.updatedAt = now;
  copy.slots = copy.slots.map((slot) => ({ ...slot, id: newId("s") }));
  return copy;
}

/** How many items a sheet of the template holds, in words. */
export function perSheetText(template: Pick<Template, "generator" | "slots">): string {
  if (isPackTemplate(template)) return "packed by outline";
  return `${template.slots.length} per sheet`;
}
