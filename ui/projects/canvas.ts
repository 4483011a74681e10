// Canvas helpers of the photo library: an element canvas where there is a document
// (an offscreen one elsewhere), freeing its pixels at once, and encoding it.

export type AnyCanvas = HTMLCanvasElement | OffscreenCanvas;
export type AnyContext2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

const side = (value: number) => (Number.isFinite(value) ? Math.max(1, Math.round(value)) : 1);

export function createCanvas(w: number, h: number): { canvas: AnyCanvas; context: AnyContext2D } {
  let canvas: AnyCanvas;
  if (typeof document !== "undefined") {
    canvas = document.createElement("canvas");
    canvas.width = side(w);
    canvas.height = side(h);
  } else if (typeof OffscreenCanvas !== "undefined") {
    canvas = new OffscreenCanvas(side(w), side(h));
  } else {
    throw new Error("No canvas implementation available");
  }
  const context = canvas.getContext("2d") as AnyContext2D | null;
  if (!context) throw new Error("Canvas 2D is not available");
  return { canvas, context };
}

/** A 1 × 1 canvas gives its pixel memory back without waiting for garbage collection. */
export function releaseCanvas(canvas: AnyCanvas | null | undefined): void {
  if (!canvas) return;
  canvas.width = 1;
  canvas.height = 1;
}

export async function canvasToBlob(canvas: AnyCanvas, type = "image/png", quality?: number): Promise<Blob> {
  const failed = () => new Error("Could not encode image");
  if (typeof HTMLCanvasElement !== "undefined" && canvas instanceof HTMLCanvasElement) {
    return new Promise((resolve, reject) => {
      try {
        canvas.toBlob((blob) => (blob ? resolve(blob) : reject(failed())), type, quality);
      } catch {
        reject(failed());
      }
    });
  }
  try {
    return await (canvas as OffscreenCanvas).convertToBlob({ type, quality });
  } catch {
    throw failed();
  }
}
