// Paints a page document onto a 2-D canvas at any resolution, optionally through a printer
// calibration. Long documents yield to the event loop every few items so the interface stays
// responsive, and a render can be cancelled through an abort signal.
import { identityMatrix, multiplyMatrix, scaleMatrix, type Matrix } from "../templates/matrix";
import { tracePath } from "../templates/path";
import { calibrationMatrix, type CalibrationCorrection } from "./calibrationMatrix";
import { createCanvas, releaseCanvas, yieldToEventLoop, type AnyCanvas, type AnyContext2D } from "./canvas";
import type { DisplayItem, PageDocument } from "./pageDocument";

/** Items drawn between two yields to the event loop. */
const ITEMS_PER_YIELD = 8;

export interface RenderOptions {
  /** Resolution of the target. */
  pxPerMm: number;
  /** Applied last, after the scaling to pixels (e.g. to place the sheet in a larger canvas). */
  preMatrix?: Matrix;
  /** The printer's correction, applied in page mm. */
  calibration?: CalibrationCorrection | null;
  /** Fills the whole canvas first; null leaves it transparent. Default white. */
  background?: string | null;
  signal?: AbortSignal;
}

export type RenderToCanvasOptions = Omit<RenderOptions, "pxPerMm">;

function renderCancelled(): DOMException {
  return new DOMException("Render cancelled", "AbortError");
}

function setMatrix(context: AnyContext2D, m: Matrix): void {
  context.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

/** Draws one item; `base` maps page mm to the target. */
export async function drawItem(context: AnyContext2D, item: DisplayItem, base: Matrix, pxPerMm: number): Promise<void> {
  context.save();
  try {
    switch (item.kind) {
      case "path": {
        if (!item.fill && !item.stroke) return;
        setMatrix(context, item.matrix ? multiplyMatrix(base, item.matrix) : base);
        context.beginPath();
        tracePath(context, item.path);
        if (item.fill) {
          context.fillStyle = item.fill;
          context.fill();
        }
        if (item.stroke) {
          // The transform scales the width and the dashes along with the path.
          context.strokeStyle = item.stroke.color;
          context.lineWidth = item.stroke.width;
          context.lineCap = "butt";
          context.lineJoin = "miter";
          context.setLineDash(item.stroke.dash ?? []);
          context.stroke();
        }
        return;
      }
      case "text": {
        setMatrix(context, base);
        context.translate(item.x, item.y);
        if (item.rotation) context.rotate((item.rotation * Math.PI) / 180);
        // Set in target pixels, so the font size is exact at any resolution.
        context.scale(1 / pxPerMm, 1 / pxPerMm);
        context.font = `${item.bold ? "bold " : ""}${(item.size * pxPerMm).toFixed(2)}px Helvetica, Arial, sans-serif`;
        context.fillStyle = item.color;
        context.textAlign = item.align;
        context.textBaseline = "alphabetic";
        context.fillText(item.text, 0, 0);
        return;
      }
      case "raster": {
        setMatrix(context, multiplyMatrix(base, item.matrix));
        if (item.clip) {
          context.beginPath();
          tracePath(context, item.clip);
          context.clip();
        }
        await item.draw(context, pxPerMm);
        return;
      }
    }
  } finally {
    context.restore();
  }
}

/**
 * Paints the document's items in order. Throws an abort error "Render cancelled" when the
 * signal is aborted before an item.
 */
export async function renderDisplayList(context: AnyContext2D, document: PageDocument, options: RenderOptions): Promise<void> {
  const { pxPerMm } = options;
  const pre = options.preMatrix ?? identityMatrix;
  const toPixels = multiplyMatrix(pre, scaleMatrix(pxPerMm));
  // The calibration acts in page mm, before the scaling to pixels.
  const base = multiplyMatrix(toPixels, calibrationMatrix(options.calibration ?? null));
  const background = options.background === undefined ? "#ffffff" : options.background;

  context.save();
  try {
    if (background !== null) {
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.fillStyle = background;
      context.fillRect(0, 0, context.canvas.width, context.canvas.height);
    }
    if (document.background) {
      // The sheet's own colour covers the paper as laid out, not as corrected.
      setMatrix(context, toPixels);
      context.fillStyle = document.background;
      context.fillRect(0, 0, document.width, document.height);
    }
    for (let i = 0; i < document.items.length; i++) {
      if (options.signal?.aborted) throw renderCancelled();
      await drawItem(context, document.items[i], base, pxPerMm);
      if ((i + 1) % ITEMS_PER_YIELD === 0) await yieldToEventLoop();
    }
  } finally {
    context.restore();
  }
}

/** A new canvas holding the sheet at `dpi`; it is freed again when the render fails. */
export async function renderPageToCanvas(document: PageDocument, dpi: number, options: RenderToCanvasOptions = {}): Promise<AnyCanvas> {
  const pxPerMm = dpi / 25.4;
  const { canvas, context } = createCanvas(document.width * pxPerMm, document.height * pxPerMm);
  try {
    await renderDisplayList(context, document, { ...options, pxPerMm });
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
  return canvas;
}
