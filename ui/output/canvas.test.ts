// The canvas helpers' failures, outside a browser (the working paths run in canvas.browser.test.ts).
import { afterEach, expect, it, vi } from "vitest";
import { canvasToBlob, createCanvas, yieldToEventLoop } from "./canvas";

afterEach(() => {
  vi.unstubAllGlobals();
});

it("says when there is no canvas at all", () => {
  expect(() => createCanvas(10, 10)).toThrow("No canvas implementation available");
});

it("says when a canvas has no 2-D context", () => {
  vi.stubGlobal(
    "OffscreenCanvas",
    class {
      constructor(
        public width: number,
        public height: number,
      ) {}
      getContext() {
        return null;
      }
    },
  );
  expect(() => createCanvas(10, 10)).toThrow("Canvas 2D is not available");
});

it("reports an offscreen canvas that fails to encode", async () => {
  const canvas = { convertToBlob: () => Promise.reject(new Error("out of memory")) } as unknown as OffscreenCanvas;
  await expect(canvasToBlob(canvas, "image/png")).rejects.toThrow("Could not encode image");
});

it("yields at once where there are no message channels", async () => {
  vi.stubGlobal("MessageChannel", undefined);
  await expect(yieldToEventLoop()).resolves.toBeUndefined();
});
