// Turning photo files into pixels: content hashes, decoding (with the HEIC and TIFF
// fallbacks), downscaling by halving steps and thumbnails.
import { getPlatform } from "../platform/platform";
import { canvasToBlob, createCanvas, releaseCanvas, type AnyCanvas } from "../output/canvas";
import { fileExtension } from "./fileNames";
import { ImageError } from "./imageMeta";

export const THUMBNAIL_SIDE = 320;
export const THUMBNAIL_QUALITY = 0.82;

const hex = (value: number, digits: number) => value.toString(16).padStart(digits, "0");

/** Two 32-bit FNV-style hashes and the length, for engines without SHA-256. */
export function fallbackContentHash(bytes: Uint8Array): string {
  let h1 = 2166136261;
  let h2 = 16777619;
  const length = bytes.length;
  for (let i = 0; i < length; i++) {
    h1 = Math.imul(h1 ^ bytes[i], 16777619) >>> 0;
    h2 = Math.imul(h2 ^ bytes[(i * 7) % length], 2166136261) >>> 0;
  }
  return hex(h1, 8) + hex(h2, 8) + length.toString(16);
}

/** 24 hexadecimal digits: the first 12 bytes of the SHA-256 digest. */
export async function contentHash(bytes: Uint8Array): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle?.digest) return fallbackContentHash(bytes);
  const digest = new Uint8Array(await subtle.digest("SHA-256", bytes as BufferSource));
  return Array.from(digest.subarray(0, 12), (byte) => hex(byte, 2)).join("");
}

const MIME_BY_EXTENSION: Record<string, string> = {
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  webp: "image/webp",
  gif: "image/gif",
  bmp: "image/bmp",
  heic: "image/heic",
  heif: "image/heif",
  avif: "image/avif",
  tif: "image/tiff",
  tiff: "image/tiff",
  svg: "image/svg+xml",
  pdf: "application/pdf",
  csv: "text/csv",
  json: "application/json",
  txt: "text/plain",
};

export function mimeFromExtension(name: string): string {
  return MIME_BY_EXTENSION[fileExtension(name)] ?? "application/octet-stream";
}

export interface DecodedImage {
  image: HTMLImageElement;
  /** The object URL the image was loaded from; the caller revokes it. */
  url: string;
}

export async function decodeImage(blob: Blob): Promise<DecodedImage> {
  const url = URL.createObjectURL(blob);
  const image = new Image();
  image.decoding = "async";
  try {
    await new Promise<void>((resolve, reject) => {
      image.onload = () => resolve();
      image.onerror = () => reject(new ImageError("This image format could not be read."));
      image.src = url;
    });
  } catch (error) {
    URL.revokeObjectURL(url);
    throw error;
  }
  try {
    await image.decode?.();
  } catch {
    // The load succeeded; drawing decodes on demand.
  }
  return { image, url };
}

/**
 * The image reduced to at most `limit` pixels on its longest side (never enlarged),
 * by halving steps with high-quality smoothing and one last step of at most two.
 */
export function downscaleImage(image: CanvasImageSource, width: number, height: number, limit: number): AnyCanvas {
  const factor = Math.min(1, limit / Math.max(width, height));
  const targetW = Math.max(1, Math.round(width * factor));
  const targetH = Math.max(1, Math.round(height * factor));
  let current: CanvasImageSource = image;
  let intermediate: AnyCanvas | null = null;
  let currentW = width;
  let currentH = height;
  const drawInto = (w: number, h: number): AnyCanvas => {
    const { canvas, context } = createCanvas(w, h);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = "high";
    context.drawImage(current, 0, 0, canvas.width, canvas.height);
    releaseCanvas(intermediate);
    return canvas;
  };
  while (currentW / 2 >= targetW) {
    const half = drawInto(Math.max(1, Math.round(currentW / 2)), Math.max(1, Math.round(currentH / 2)));
    current = intermediate = half;
    currentW = half.width;
    currentH = half.height;
  }
  return drawInto(targetW, targetH);
}

/** A JPEG thumbnail of at most 320 pixels as an object URL. */
export async function makeThumbnail(canvas: CanvasImageSource, width: number, height: number): Promise<string> {
  const small = downscaleImage(canvas, width, height, THUMBNAIL_SIDE);
  try {
    return URL.createObjectURL(await canvasToBlob(small, "image/jpeg", THUMBNAIL_QUALITY));
  } finally {
    releaseCanvas(small);
  }
}

export interface DecodedPhoto extends DecodedImage {
  /** The bytes to keep: the file itself, or the JPEG a HEIC photo was converted to. */
  blob: Blob;
}

function isMacDesktop(): boolean {
  try {
    const platform = getPlatform();
    return platform.kind === "desktop" && platform.os === "macos";
  } catch {
    return false;
  }
}

/** Asks the host to convert a HEIC or HEIF photo through a temporary file. */
async function convertHeic(blob: Blob, extension: string): Promise<Blob> {
  const platform = getPlatform();
  const temp = (await platform.paths()).temp;
  const separator = temp.includes("\\") ? "\\" : "/";
  const fileName = `heic-${Date.now()}-${Math.random().toString(36).slice(2)}.${extension}`;
  const path = (temp.endsWith(separator) ? temp : temp + separator) + fileName;
  try {
    await platform.writeFile(path, blob);
    const jpeg = await platform.heicToJpeg(path);
    return new Blob([jpeg as BlobPart], { type: "image/jpeg" });
  } finally {
    await platform.removeOwnFile(path).catch(() => {});
  }
}

/** Decodes a photo file, converting HEIC through the host where it can, with messages naming the file. */
export async function decodeWithFallbacks(blob: Blob, name: string): Promise<DecodedPhoto> {
  const typed = blob.type ? blob : new Blob([blob], { type: "application/octet-stream" });
  const extension = fileExtension(name);
  const heic = extension === "heic" || extension === "heif";
  try {
    return { ...(await decodeImage(typed)), blob };
  } catch (error) {
    if (heic && isMacDesktop()) {
      const jpeg = await convertHeic(blob, extension);
      return { ...(await decodeImage(jpeg)), blob: jpeg };
    }
    if (heic) throw new ImageError(`${name}: HEIC photos aren't supported on this system — export them as JPEG first.`);
    if (extension === "tif" || extension === "tiff") {
      throw new ImageError(`${name}: TIFF isn't supported by this system's image engine — save it as PNG or JPEG.`);
    }
    if (error instanceof ImageError) throw new ImageError(`${name}: ${error.message}`);
    throw error;
  }
}
