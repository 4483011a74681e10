// Small canvas helpers for every raster output: an element canvas where there is a document
// (an offscreen one in a worker), freeing it, encoding it and yielding during long work.

export type AnyCanvas = HTMLCanvasElement | OffscreenCanvas;
export type AnyContext2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

export interface CanvasPair {
  canvas: AnyCanvas;
  context: AnyContext2D;
}

function pixelSize(value: number): number {
  return Number.isFinite(value) ? Math.max(1, Math.round(value)) : 1;
}

/** A 2-D canvas of at least 1 × 1 pixels, its size rounded to whole pixels. */
export function createCanvas(w: number, h: number): CanvasPair {
  const width = pixelSize(w);
  const height = pixelSize(h);
  let canvas: AnyCanvas;
  if (typeof document !== "undefined") {
    canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
  } else if (typeof OffscreenCanvas !== "undefined") {
    canvas = new OffscreenCanvas(width, height);
  } else {
    throw new Error("No canvas implementation available");
  }
  const context = canvas.getContext("2d") as AnyContext2D | null;
  if (!context) throw new Error("Canvas 2D is not available");
  return { canvas, context };
}

/** Shrinks the canvas to 1 × 1 so its pixel memory is given back at once. */
export function releaseCanvas(canvas: AnyCanvas | null | undefined): void {
  if (!canvas) return;
  canvas.width = 1;
  canvas.height = 1;
}

/** The canvas encoded as a picture file, e.g. "image/png" or "image/jpeg" with a quality of 0..1. */
export async function canvasToBlob(canvas: AnyCanvas, type = "image/png", quality?: number): Promise<Blob> {
  const failure = () => new Error("Could not encode image");
  if (typeof HTMLCanvasElement !== "undefined" && canvas instanceof HTMLCanvasElement) {
    return new Promise<Blob>((resolve, reject) => {
      try {
        canvas.toBlob((blob) => (blob ? resolve(blob) : reject(failure())), type, quality);
      } catch {
        reject(failure());
      }
    });
  }
  try {
    return await (canvas as OffscreenCanvas).convertToBlob({ type, quality });
  } catch {
    throw failure();
  }
}

/** Resolves after one message has gone through a new channel, letting pending events run. */
export function yieldToEventLoop(): Promise<void> {
  if (typeof MessageChannel === "undefined") return Promise.resolve();
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}
