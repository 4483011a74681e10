// The records the contour tracer reads and writes.
import type { ImageMeta as FullImageMeta } from "../projects/imageMeta";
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

// The records below stand for the photo library's and the project model's records: only the
// fields the tracer reads, so that the full records fit them as they are.

/** The fields of the photo library's record that the tracer reads. */
export type ImageMeta = Pick<FullImageMeta, "id" | "width" | "height" | "outline">;

/** Mirrors the project model's `ContentAdjust` (fit and offsets play no part in a contour slot). */
export interface ContentAdjust {
  /** Multiplies the fit scale; in a contour slot it can only shrink the photo. */
  zoom: number;
  /** Degrees. */
  rotation: number;
  flipH: boolean;
  flipV: boolean;
}

/** Mirrors the project model's `SlotContent`. */
export interface SlotContent {
  imageId: string | null;
  adjust: ContentAdjust;
}

/** Mirrors the project model's `Project`: where its photos are named. */
export interface OutlineProject {
  template: Pick<Template, "generator" | "slots">;
  pages: { contents: Record<string, Pick<SlotContent, "imageId">> }[];
  images: Record<string, ImageMeta>;
  bin: { imageId: string }[];
}
