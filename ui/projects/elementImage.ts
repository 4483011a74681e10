// Pictures for page elements (logos, artwork): kept as their own file when small
// enough, else reduced and re-encoded; vector pictures are rasterised.
import { canvasToBlob, createCanvas, releaseCanvas, type AnyCanvas } from "../output/canvas";
import { decodeWithFallbacks, downscaleImage, mimeFromExtension } from "./imageDecode";
import { ImageError, type ElementImage } from "./imageMeta";

const JPEG_KEPT_SIDE = 3600;
const OTHER_KEPT_SIDE = 2400;
const VECTOR_SIDE = 2400;
const REENCODE_QUALITY = 0.92;

function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("Could not read the image."));
    reader.onerror = () => reject(reader.error ?? new Error("Could not read the image."));
    reader.readAsDataURL(blob);
  });
}

/** The third and fourth numbers of the picture's viewBox, 1 for each that is missing. */
async function viewBoxSize(svg: Blob): Promise<{ w: number; h: number }> {
  const root = new DOMParser().parseFromString(await svg.text(), "image/svg+xml").documentElement;
  const numbers = (root.getAttribute("viewBox") ?? "").trim().split(/[\s,]+/).map(Number);
  const positive = (value: number | undefined) => (value !== undefined && Number.isFinite(value) && value > 0 ? value : 1);
  return { w: positive(numbers[2]), h: positive(numbers[3]) };
}

async function canvasDataUrl(canvas: AnyCanvas, type: string): Promise<ElementImage> {
  try {
    const src = await blobToDataUrl(await canvasToBlob(canvas, type, REENCODE_QUALITY));
    return { src, pxW: canvas.width, pxH: canvas.height };
  } finally {
    releaseCanvas(canvas);
  }
}

export async function importElementImage(blob: Blob, name: string): Promise<ElementImage> {
  const typed = blob.type ? blob : new Blob([blob], { type: mimeFromExtension(name) });
  const { image, url, blob: picture } = await decodeWithFallbacks(typed, name);
  try {
    const type = picture.type;
    if (type === "image/svg+xml") {
      let w = image.naturalWidth;
      let h = image.naturalHeight;
      if (!w || !h) ({ w, h } = await viewBoxSize(picture));
      const scale = VECTOR_SIDE / Math.max(w, h);
      const { canvas, context } = createCanvas(w * scale, h * scale);
      context.drawImage(image, 0, 0, canvas.width, canvas.height);
      return await canvasDataUrl(canvas, "image/png");
    }
    const w = image.naturalWidth;
    const h = image.naturalHeight;
    if (!w || !h) throw new ImageError(`${name}: image has no pixels.`);
    const jpeg = type === "image/jpeg";
    const longest = Math.max(w, h);
    if ((jpeg && longest <= JPEG_KEPT_SIDE) || (type === "image/png" && longest <= OTHER_KEPT_SIDE)) {
      return { src: await blobToDataUrl(picture), pxW: w, pxH: h };
    }
    const reduced = downscaleImage(image, w, h, jpeg ? JPEG_KEPT_SIDE : OTHER_KEPT_SIDE);
    return await canvasDataUrl(reduced, jpeg ? "image/jpeg" : "image/png");
  } finally {
    URL.revokeObjectURL(url);
  }
}
