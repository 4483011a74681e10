// The records of the photo library: a photo's description, what renderers draw, a
// picture prepared for a page element, and the error of decoding and import.
import type { AnyCanvas } from "../output/canvas";
import type { ImageOutline, TraceOptions } from "../templates/traceTypes";

export type { ImageOutline, TraceOptions };

/** A photo of the library. */
export interface ImageMeta {
  /** "img_" and 24 lower-case hexadecimal digits of the content hash. */
  id: string;
  name: string;
  width: number;
  height: number;
  /** Size of the stored photo in bytes. */
  bytes: number;
  mime: string;
  addedAt: number;
  outline?: ImageOutline;
  trace?: TraceOptions;
}

/** What renderers draw: `source` may be smaller than the photo; width and height are the photo's. */
export interface ImageSource {
  source: AnyCanvas | HTMLImageElement;
  width: number;
  height: number;
}

/** A picture for a page element: a PNG or JPEG data URL and its pixel size. */
export interface ElementImage {
  src: string;
  pxW: number;
  pxH: number;
}

/** Decoding and import failures; the message is shown to the user as it is. */
export class ImageError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ImageError";
  }
}
