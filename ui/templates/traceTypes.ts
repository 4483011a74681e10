// The records the contour tracer reads and writes.
import type { ImageMeta as FullImageMeta } from "../projects/imageMeta";
import type { BinEntry, ContentAdjust as FullContentAdjust, SlotContent as FullSlotContent } from "../projects/project";
import type { Template } from "./template";

/** A point in a photo's pixels. */
export interface TracePoint {
  x: number;
  y: number;
}

/**
 * A photo's traced outline, in the pixels of the picture it was traced on (the photo library
 * stores it in the full-size photo's pixels). Outer rings run counter-clockwise on screen,
 * gap rings the other way, so `d` and `holes` filled together with the nonzero rule leave
 * the gaps open.
 */
export interface ImageOutline {
  /** SVG path data: one or more closed rings of straight segments. Never empty. */
  d: string;
  /** Rings of the gaps cut out of the subject; present only when gaps were asked for and found. */
  holes?: string;
  /** From transparency, against a background colour, or not found ("rect": the whole picture). */
  source: "alpha" | "background" | "rect";
}

/** How a photo's outline is traced; every field is optional. */
export interface TraceOptions {
  /** A picked background pixel. */
  background?: TracePoint;
  /** Largest difference per colour channel at which a pixel still counts as background (default 32). */
  tolerance?: number;
  /** One point inside each gap to cut out of the subject. */
  holes?: TracePoint[];
}

// The tracer reads only some fields of the photo library's and the layout's records; these
// picks of them let callers (and tests) hand over just those fields.

/** The fields of the photo library's record that the tracer reads. */
export type ImageMeta = Pick<FullImageMeta, "id" | "width" | "height" | "outline">;

/** The fields of a content's adjustment that a contour slot uses (fit and offsets play no part there). */
export type ContentAdjust = Pick<FullContentAdjust, "zoom" | "rotation" | "flipH" | "flipV">;

/** The fields of a slot's content that the tracer reads. */
export type SlotContent = Pick<FullSlotContent, "imageId"> & { adjust: ContentAdjust };

/** The fields of a layout that say where its photos are named. */
export interface OutlineProject {
  template: Pick<Template, "generator" | "slots">;
  pages: { contents: Record<string, Pick<FullSlotContent, "imageId">> }[];
  images: Record<string, ImageMeta>;
  bin: Pick<BinEntry, "imageId">[];
}
