// One sheet ready to draw: every output (previews, PNG and JPEG sheets, print rasters, PDF
// pages, SVG) is drawn from this record. Millimetres, origin top left, y down; angles in
// degrees, clockwise on the page; colours as colour texts.
import type { Matrix } from "../templates/matrix";
import type { PathOp, Rect } from "../templates/path";
import type { AnyContext2D } from "./canvas";

export interface PageDocument {
  width: number;
  height: number;
  /** Filled over the whole sheet before the items; absent means none. */
  background?: string;
  /** Drawn in list order, later items over earlier ones. */
  items: DisplayItem[];
  /** The document's title (PDF information, SVG title). */
  title?: string;
}

export type DisplayItem = PathItem | TextItem | RasterItem;

export interface StrokeStyle {
  color: string;
  /** Millimetres; the item's matrix scales it. */
  width: number;
  /** Dash and gap lengths in mm; absent or empty means solid. */
  dash?: number[];
  /** A spot-colour name: in PDF the stroke is painted in that separation with overprint. */
  spot?: string;
}

/** A path with neither fill nor stroke draws nothing. */
export interface PathItem {
  kind: "path";
  path: PathOp[];
  /** From the path's coordinates to page mm; absent means identity. */
  matrix?: Matrix;
  fill?: string;
  stroke?: StrokeStyle;
}

/** One line of text, set in Helvetica (Helvetica-Bold when bold). */
export interface TextItem {
  kind: "text";
  /** The baseline anchor in page mm. */
  x: number;
  y: number;
  text: string;
  /** Font size in mm (the em height). */
  size: number;
  color: string;
  /** Where the anchor lies on the line. */
  align: "left" | "center" | "right";
  bold: boolean;
  /** Degrees about the anchor. */
  rotation?: number;
}

/** Paints a raster item in item coordinates at the given resolution; may be asynchronous. */
export type RasterDraw = (context: AnyContext2D, pxPerMm: number) => void | Promise<void>;

export interface RasterItem {
  kind: "raster";
  /** Two rasters with the same key are the same picture. */
  key: string;
  /** From the item's own coordinates to page mm. */
  matrix: Matrix;
  /** The area the picture covers, in item coordinates. */
  box: Rect;
  /** In item coordinates. */
  clip?: PathOp[] | null;
  /** Photographic: may be stored as JPEG on white. False keeps exact pixels and transparency. */
  photo: boolean;
  /** The PDF writer never rasterises this item finer than this. */
  maxPxPerMm?: number;
  /** A data URL of the source picture, for outputs that can embed it. */
  href?: string;
  /** 0..1, present only when below 1; `draw` applies it itself. */
  opacity?: number;
  draw: RasterDraw;
}
