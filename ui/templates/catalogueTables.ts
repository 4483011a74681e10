// The tables the built-in catalogue is generated from. Sizes are inches unless a row says
// millimetres; the double quote in a name is the inch mark.
import type { CutStyle, Shape } from "./template";
import { formatNumber } from "./units";

/** The papers fixed-shape templates come on, with the tag each adds. */
export const catalogPapers = [
  { id: "letter", tag: "US Letter" },
  { id: "a4", tag: "A4" },
  { id: "a3", tag: "A3" },
] as const;

export interface ButtonSize {
  /** Visible face diameter. */
  face: number;
  /** Diameter of the cut circle, wrapping round the button's edge. */
  cut: number;
}

export const buttonSizes: readonly ButtonSize[] = [
  { face: 1, cut: 1.3125 },
  { face: 1.25, cut: 1.629 },
  { face: 1.5, cut: 1.837 },
  { face: 1.75, cut: 2.15 },
  { face: 2.25, cut: 2.625 },
  { face: 2.5, cut: 2.9 },
  { face: 3, cut: 3.4375 },
  { face: 3.5, cut: 3.9375 },
];

export interface MagnetShape {
  key: string;
  name: string;
  /** Sizes of the shape's fields (radius) in inches. */
  shape: Shape;
  w: number;
  h: number;
  /** 1/8 inch when absent. */
  gap?: number;
  cutStyle?: CutStyle;
  tags: string[];
  description?: string;
}

const cornerRadius = 1 / 16;

function round(size: number): MagnetShape {
  return {
    key: `round-${size}in`,
    name: `Round ${inchText(size)}`,
    shape: { kind: "circle" },
    w: size,
    h: size,
    tags: ["round", "circle"],
  };
}

function square(size: number): MagnetShape {
  return {
    key: `square-${size}in`,
    name: `Square ${formatNumber(size, 3)} × ${inchText(size)}`,
    shape: { kind: "roundRect", radius: cornerRadius },
    w: size,
    h: size,
    gap: 0,
    cutStyle: "outline+marks",
    tags: ["square"],
  };
}

function rectangle(key: string, name: string, w: number, h: number, tags: string[], radius = cornerRadius): MagnetShape {
  return { key, name, shape: { kind: "roundRect", radius }, w, h, gap: 0, cutStyle: "outline+marks", tags };
}

export const magnetShapes: readonly MagnetShape[] = [
  ...[1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 3, 3.5].map(round),
  ...[1.5, 2, 2.5, 3].map(square),
  rectangle("rect-2x3in", 'Rectangle 2 × 3"', 2, 3, ["rectangle"]),
  {
    ...rectangle("rect-2.5x3.5in", 'Rectangle 2.5 × 3.5"', 2.5, 3.5, ["rectangle", "trading card", "photo"]),
    description: "Trading-card size; 9 per US Letter sheet with shared cut lines for a rotary trimmer.",
  },
  // Wider than high, whatever the key says.
  rectangle("rect-2x3.5in", 'Business-card magnet 2 × 3.5"', 3.5, 2, ["rectangle", "business card"], 1 / 8),
  rectangle("rect-3x4in", 'Rectangle 3 × 4"', 3, 4, ["rectangle"]),
  { key: "oval-2x3in", name: 'Oval 2 × 3"', shape: { kind: "ellipse" }, w: 2, h: 3, tags: ["oval"] },
  { key: "heart-2.5in", name: 'Heart 2.5"', shape: { kind: "heart" }, w: 2.5, h: 2.5, tags: ["heart"] },
  {
    key: "hexagon-2in",
    name: 'Hexagon 2"',
    shape: { kind: "polygon", sides: 6, angle: 30 },
    w: 2,
    h: Math.sqrt(3),
    tags: ["hexagon"],
  },
  {
    key: "star-2.5in",
    name: 'Star 2.5"',
    shape: { kind: "star", points: 5, innerRatio: 0.5 },
    w: 2.5,
    h: 2.3775,
    tags: ["star"],
  },
];

/** Longest side of the stickers on each die-cut sheet. */
export const dieCutSizes: readonly number[] = [2, 3, 4];

export interface LabelSheet {
  id: string;
  name: string;
  /** Letter rows are in inches, A4 rows in millimetres. */
  paper: "letter" | "a4";
  w: number;
  h: number;
  cols: number;
  rows: number;
  gapX: number;
  /** Corner radius, or null for square corners. */
  radius: number | null;
  /** Points. */
  textSize: number;
  description: string;
}

// prettier-ignore
export const labelSheets: readonly LabelSheet[] = [
  { id: "label-avery-5160", name: "Avery 5160 / 8160 Address", paper: "letter", w: 2.625, h: 1, cols: 3, rows: 10, gapX: 0.125, radius: 0.0625, textSize: 9,
    description: "30 address labels, 1 × 2⅝\"." },
  { id: "label-avery-5161", name: "Avery 5161 Address", paper: "letter", w: 4, h: 1, cols: 2, rows: 10, gapX: 0.1875, radius: 0.0625, textSize: 9,
    description: "20 address labels, 1 × 4\"." },
  { id: "label-avery-5162", name: "Avery 5162 Address", paper: "letter", w: 4, h: 4 / 3, cols: 2, rows: 7, gapX: 0.1875, radius: 0.0625, textSize: 10,
    description: "14 address labels, 1⅓ × 4\"." },
  { id: "label-avery-5163", name: "Avery 5163 Shipping", paper: "letter", w: 4, h: 2, cols: 2, rows: 5, gapX: 0.1875, radius: 0.0625, textSize: 12,
    description: "10 shipping labels, 2 × 4\"." },
  { id: "label-avery-5164", name: "Avery 5164 Shipping", paper: "letter", w: 4, h: 10 / 3, cols: 2, rows: 3, gapX: 0.1875, radius: 0.0625, textSize: 14,
    description: "6 shipping labels, 3⅓ × 4\"." },
  { id: "label-avery-5167", name: "Avery 5167 Return Address", paper: "letter", w: 1.75, h: 0.5, cols: 4, rows: 20, gapX: 0.3125, radius: 0.0625, textSize: 6,
    description: "80 return-address labels, ½ × 1¾\"." },
  { id: "label-avery-5168", name: "Avery 5168 Large", paper: "letter", w: 3.5, h: 5, cols: 2, rows: 2, gapX: 0.5, radius: 0.0625, textSize: 16,
    description: "4 large labels, 3½ × 5\"." },
  { id: "label-avery-5126", name: "Avery 5126 Half-sheet Shipping", paper: "letter", w: 8.5, h: 5.5, cols: 1, rows: 2, gapX: 0, radius: null, textSize: 18,
    description: "2 half-sheet shipping labels, 5½ × 8½\". Ideal for marketplace shipping labels." },
  { id: "card-avery-8371", name: "Business Cards (Avery 8371)", paper: "letter", w: 3.5, h: 2, cols: 2, rows: 5, gapX: 0, radius: null, textSize: 10,
    description: "10 business cards, 2 × 3½\"." },
  { id: "label-l7160", name: "Avery L7160 Address", paper: "a4", w: 63.5, h: 38.1, cols: 3, rows: 7, gapX: 2.54, radius: 1.5, textSize: 10,
    description: "21 labels, 63.5 × 38.1 mm." },
  { id: "label-l7161", name: "Avery L7161 Address", paper: "a4", w: 63.5, h: 46.6, cols: 3, rows: 6, gapX: 2.54, radius: 1.5, textSize: 10,
    description: "18 labels, 63.5 × 46.6 mm." },
  { id: "label-l7162", name: "Avery L7162 Address", paper: "a4", w: 99.1, h: 33.9, cols: 2, rows: 8, gapX: 2.54, radius: 1.5, textSize: 10,
    description: "16 labels, 99.1 × 33.9 mm." },
  { id: "label-l7163", name: "Avery L7163 Parcel", paper: "a4", w: 99.1, h: 38.1, cols: 2, rows: 7, gapX: 2.54, radius: 1.5, textSize: 10,
    description: "14 labels, 99.1 × 38.1 mm." },
  { id: "label-l7165", name: "Avery L7165 Parcel", paper: "a4", w: 99.1, h: 67.7, cols: 2, rows: 4, gapX: 2.54, radius: 1.5, textSize: 13,
    description: "8 labels, 99.1 × 67.7 mm." },
  { id: "label-l7169", name: "Avery L7169 Parcel", paper: "a4", w: 99.1, h: 139, cols: 2, rows: 2, gapX: 2.54, radius: 1.5, textSize: 16,
    description: "4 labels, 99.1 × 139 mm." },
  { id: "label-l7173", name: "Avery L7173 Shipping", paper: "a4", w: 99.1, h: 57, cols: 2, rows: 5, gapX: 2.54, radius: 1.5, textSize: 12,
    description: "10 labels, 99.1 × 57 mm." },
  { id: "label-l7168", name: "Avery L7168 Half-sheet", paper: "a4", w: 199.6, h: 143.5, cols: 1, rows: 2, gapX: 0, radius: 1.5, textSize: 18,
    description: "2 labels, 199.6 × 143.5 mm." },
  { id: "label-l7651", name: "Avery L7651 Mini", paper: "a4", w: 38.1, h: 21.2, cols: 5, rows: 13, gapX: 2.54, radius: 1, textSize: 6,
    description: "65 mini labels, 38.1 × 21.2 mm." },
];

/** A length in inches as shown in names: up to 3 decimals and the inch mark. */
export function inchText(inches: number): string {
  return `${formatNumber(inches, 3)}"`;
}
