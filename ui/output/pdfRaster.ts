// Raster items turned into image data for a PDF: photos as JPEG on white, everything else as
// exact RGB with a separate alpha plane. Drawing happens on a 2-D canvas.
import { canvasToBlob, createCanvas, releaseCanvas } from "./canvas";
import type { RasterItem } from "./pageDocument";

/** No raster is stored with more pixels than this on its long side. */
export const MAX_RASTER_PIXELS = 9000;

export type EncodedRaster =
  | { w: number; h: number; jpeg: Uint8Array }
  | { w: number; h: number; rgb: Uint8Array; alpha: Uint8Array | null };

export interface RasterEncoder {
  encode(item: RasterItem, pxPerMm: number, jpegQuality: number): Promise<EncodedRaster>;
}

function pixelCount(length: number): number {
  const n = Math.ceil(length);
  return Number.isFinite(n) ? Math.max(1, n) : 1;
}

/** The pixel size a raster item is stored at: `maxPxPerMm` and the long-side cap applied. */
export function rasterPixelSize(item: RasterItem, pxPerMm: number): { w: number; h: number } {
  let r = item.maxPxPerMm !== undefined ? Math.min(pxPerMm, item.maxPxPerMm) : pxPerMm;
  const longSide = Math.max(item.box.w, item.box.h);
  if (longSide * r > MAX_RASTER_PIXELS) r = MAX_RASTER_PIXELS / longSide;
  return { w: pixelCount(item.box.w * r), h: pixelCount(item.box.h * r) };
}

/**
 * Splits RGBA pixels into RGB and alpha. Fully transparent pixels become white so that readers
 * that ignore the mask show paper; the alpha is dropped when every pixel is opaque.
 */
export function splitAlpha(rgba: Uint8Array | Uint8ClampedArray): { rgb: Uint8Array; alpha: Uint8Array | null } {
  const count = rgba.length >> 2;
  const rgb = new Uint8Array(count * 3);
  const alpha = new Uint8Array(count);
  let opaque = true;
  for (let i = 0, j = 0; i < count; i++, j += 3) {
    const a = rgba[i * 4 + 3];
    alpha[i] = a;
    if (a === 0) {
      rgb[j] = rgb[j + 1] = rgb[j + 2] = 255;
    } else {
      rgb[j] = rgba[i * 4];
      rgb[j + 1] = rgba[i * 4 + 1];
      rgb[j + 2] = rgba[i * 4 + 2];
    }
    if (a !== 255) opaque = false;
  }
  return { rgb, alpha: opaque ? null : alpha };
}

/** Draws each item on a canvas of its stored size. The item's clip is left to the PDF. */
export const rasterEncoder: RasterEncoder = {
  async encode(item, pxPerMm, jpegQuality) {
    const { w, h } = rasterPixelSize(item, pxPerMm);
    const { canvas, context } = createCanvas(w, h);
    try {
      if (item.photo) {
        context.fillStyle = "#ffffff";
        context.fillRect(0, 0, w, h);
      }
      const sx = w / item.box.w;
      const sy = h / item.box.h;
      context.setTransform(sx, 0, 0, sy, -item.box.x * sx, -item.box.y * sy);
      await item.draw(context, Math.min(sx, sy));
      if (item.photo) {
        const blob = await canvasToBlob(canvas, "image/jpeg", jpegQuality);
        return { w, h, jpeg: new Uint8Array(await blob.arrayBuffer()) };
      }
      return { w, h, ...splitAlpha(context.getImageData(0, 0, w, h).data) };
    } finally {
      releaseCanvas(canvas);
    }
  },
};
