// Loaded into the test page: the photo library's modules, the platform, and makers of
// test pictures drawn on a canvas, all in one module for withModule.
import { canvasToBlob, createCanvas, releaseCanvas } from "../../output/canvas";

export * from "../../projects/photoLibrary";
export * from "../../projects/elementImage";
export * from "../../projects/imageDecode";
export { ImageError } from "../../projects/imageMeta";
export { getPlatform, initPlatform } from "../../platform/platform";

export interface PictureOptions {
  /** Changes the colours, so pictures of one size get different bytes. */
  seed?: number;
  /** Fills the picture with fine noise, so a JPEG is about as large as a camera's. */
  noise?: boolean;
  quality?: number;
}

/** A picture file of the given size and type, drawn as a gradient with a mark in one corner. */
export async function makePicture(width: number, height: number, type: string, options: PictureOptions = {}): Promise<Blob> {
  const seed = options.seed ?? 0;
  const { canvas, context } = createCanvas(width, height);
  try {
    const gradient = context.createLinearGradient(0, 0, width, height);
    gradient.addColorStop(0, `hsl(${(seed * 47) % 360} 80% 50%)`);
    gradient.addColorStop(1, `hsl(${(seed * 47 + 180) % 360} 80% 40%)`);
    context.fillStyle = gradient;
    context.fillRect(0, 0, width, height);
    context.fillStyle = "#fff";
    context.fillRect(0, 0, Math.max(1, width / 10), Math.max(1, height / 10));
    if (options.noise) addNoise(context, width, height, seed);
    return await canvasToBlob(canvas, type, options.quality ?? 0.9);
  } finally {
    releaseCanvas(canvas);
  }
}

function addNoise(context: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D, width: number, height: number, seed: number) {
  let state = (seed * 2654435761) >>> 0 || 1;
  const band = 256;
  for (let y = 0; y < height; y += band) {
    const rows = Math.min(band, height - y);
    const pixels = context.getImageData(0, y, width, rows);
    const data = pixels.data;
    for (let i = 0; i < data.length; i += 4) {
      state ^= state << 13;
      state ^= state >>> 17;
      state ^= state << 5;
      const jitter = (state & 63) - 32;
      data[i] += jitter;
      data[i + 1] += jitter;
      data[i + 2] -= jitter;
    }
    context.putImageData(pixels, 0, y);
  }
}

/** The pixel size of a picture behind a URL, as an image element reads it. */
export function pictureSize(url: string): Promise<{ w: number; h: number }> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve({ w: image.naturalWidth, h: image.naturalHeight });
    image.onerror = () => reject(new Error(`cannot load ${url.slice(0, 40)}`));
    image.src = url;
  });
}

/** Whether an object URL still answers (revoked ones do not). */
export async function urlAlive(url: string): Promise<boolean> {
  try {
    await (await fetch(url)).arrayBuffer();
    return true;
  } catch {
    return false;
  }
}


/** A PNG with a transparent background and an opaque disc of the given radius in its centre. */
export async function makeDisc(size: number, radius: number): Promise<Blob> {
  const { canvas, context } = createCanvas(size, size);
  try {
    context.fillStyle = "#c03030";
    context.beginPath();
    context.arc(size / 2, size / 2, radius, 0, Math.PI * 2);
    context.fill();
    return await canvasToBlob(canvas, "image/png");
  } finally {
    releaseCanvas(canvas);
  }
}
