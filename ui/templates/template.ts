// The template record: one printed sheet with its cut shapes ("slots") and settings.
// Lengths are millimetres, angles degrees, times milliseconds since 1970.
import type { ColorAdjust } from "../output/colorAdjust";
import type { PageElement } from "../output/pageElement";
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
