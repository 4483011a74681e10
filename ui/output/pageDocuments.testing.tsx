// Loaded into the browser test page: page documents, the PDF writer, the slot canvas mounted
// with React, the photo library and pictures to feed them, all in one module for withModule.
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { registerImage } from "../projects/photoLibrary";
import { canvasToBlob, createCanvas, releaseCanvas } from "./canvas";
import { SlotCanvas, type SlotCanvasProps } from "./SlotCanvas";

export * from "../e2e/web/photoKit";
export { defaultTextStyle, makeTemplate } from "../templates/template";
export { emptySlotContent } from "../projects/project";
export { buildPageDocument } from "./pageDocuments";
export { newImageElement, newTextElement } from "./pageElement";
export { writePdf } from "./pdf";

/** A picture file of one colour. */
export async function solidPicture(width: number, height: number, colour: string, type = "image/png"): Promise<Blob> {
  const { canvas, context } = createCanvas(width, height);
  try {
    context.fillStyle = colour;
    context.fillRect(0, 0, width, height);
    return await canvasToBlob(canvas, type, 0.95);
  } finally {
    releaseCanvas(canvas);
  }
}

/** Makes a one-colour photo known to the library with its bytes cached, its working copy not yet made. */
export async function registerSolidPhoto(id: string, size: number, colour: string): Promise<void> {
  const blob = await solidPicture(size, size, colour);
  registerImage({ id, name: `${id}.png`, width: size, height: size, bytes: blob.size, mime: "image/png", addedAt: 0 }, blob);
}

/** A canvas of one colour, standing in for a decoded photo. */
export function solidCanvas(width: number, height: number, colour: string): OffscreenCanvas {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext("2d")!;
  context.fillStyle = colour;
  context.fillRect(0, 0, width, height);
  return canvas;
}

export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

export function bytesToBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export interface MountedSlot {
  update(props: SlotCanvasProps): void;
  unmount(): void;
  canvas(): HTMLCanvasElement | null;
  loading(): boolean;
  /** The RGBA of a canvas pixel. */
  pixel(x: number, y: number): number[];
}

/** Renders a slot canvas into a fresh container, synchronously. */
export function mountSlotCanvas(props: SlotCanvasProps): MountedSlot {
  const container = document.createElement("div");
  container.style.position = "relative";
  document.body.append(container);
  const root = createRoot(container);
  flushSync(() => root.render(<SlotCanvas {...props} />));
  const canvas = () => container.querySelector<HTMLCanvasElement>("canvas.slot-canvas");
  return {
    update: (next) => flushSync(() => root.render(<SlotCanvas {...next} />)),
    unmount: () => {
      root.unmount();
      container.remove();
    },
    canvas,
    loading: () => container.querySelector(".slot-loading") !== null,
    pixel: (x, y) => Array.from(canvas()!.getContext("2d")!.getImageData(x, y, 1, 1).data),
  };
}

/** Lets pending promises and the effects they start run. */
export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 20));
}
