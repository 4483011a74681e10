// The canvas helpers, the colour maths and path drawing in a real engine.
import { afterAll, beforeAll, expect, it } from "vitest";
import { startWebHarness, withModule, type WebHarness } from "../e2e/web/harness";

let harness: WebHarness;
beforeAll(async () => {
  harness = await startWebHarness();
});
afterAll(async () => {
  await harness?.close();
});

it("makes element canvases of whole pixels and frees them", async () => {
  const page = await harness.newPage();
  const result = await withModule(page, "/output/canvas.ts", (m) => {
    const { canvas, context } = m.createCanvas(10.4, 0);
    const size = [canvas.width, canvas.height];
    context.fillStyle = "#00ff00";
    context.fillRect(0, 0, 1, 1);
    const pixel = Array.from(context.getImageData(0, 0, 1, 1).data);
    m.releaseCanvas(canvas);
    return { element: canvas instanceof HTMLCanvasElement, size, pixel, released: [canvas.width, canvas.height] };
  });
  expect(result).toEqual({ element: true, size: [10, 1], pixel: [0, 255, 0, 255], released: [1, 1] });
});

it("encodes PNG and JPEG files and reports a canvas that cannot be encoded", async () => {
  const page = await harness.newPage();
  const result = await withModule(page, "/output/canvas.ts", async (m) => {
    const { canvas, context } = m.createCanvas(8, 8);
    context.fillStyle = "#336699";
    context.fillRect(0, 0, 8, 8);
    const head = async (blob: Blob) => Array.from(new Uint8Array(await blob.arrayBuffer()).slice(0, 4));
    const png = await m.canvasToBlob(canvas);
    const jpeg = await m.canvasToBlob(canvas, "image/jpeg", 0.9);
    const empty = document.createElement("canvas");
    empty.width = 0;
    const failure = await m.canvasToBlob(empty).then(
      () => "encoded",
      (error: Error) => error.message,
    );
    return { png: [png.type, await head(png)], jpeg: [jpeg.type, await head(jpeg)], failure };
  });
  expect(result.png).toEqual(["image/png", [0x89, 0x50, 0x4e, 0x47]]);
  expect(result.jpeg).toEqual(["image/jpeg", [0xff, 0xd8, 0xff, expect.any(Number)]]);
  expect(result.failure).toBe("Could not encode image");
});

it("uses an offscreen canvas where there is no document", async () => {
  const page = await harness.newPage();
  const result = await withModule(page, "/output/canvas.ts", (_m, origin) => {
    const source = `
      import(${JSON.stringify(origin + "/output/canvas.ts")}).then(async (m) => {
        const { canvas, context } = m.createCanvas(3.6, 2.2);
        context.fillRect(0, 0, 4, 2);
        const blob = await m.canvasToBlob(canvas, "image/png");
        await m.yieldToEventLoop();
        postMessage({ offscreen: canvas instanceof OffscreenCanvas, size: [canvas.width, canvas.height], type: blob.type });
      }).catch((error) => postMessage({ error: String(error) }));`;
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    return new Promise((resolve) => {
      const worker = new Worker(url, { type: "module" });
      worker.onmessage = (event) => {
        worker.terminate();
        resolve(event.data);
      };
    });
  }, harness.url);
  expect(result).toEqual({ offscreen: true, size: [4, 2], type: "image/png" });
});

it("yields to the event loop", async () => {
  const page = await harness.newPage();
  const order = await withModule(page, "/output/canvas.ts", async (m) => {
    const seen: string[] = [];
    const pending = m.yieldToEventLoop().then(() => seen.push("yielded"));
    seen.push("before");
    await pending;
    return seen;
  });
  expect(order).toEqual(["before", "yielded"]);
});

it("adjusts the colours of canvas pixels and leaves transparent ones alone", async () => {
  const page = await harness.newPage();
  const pixels = await withModule(page, "/output/colorAdjust.ts", (m) => {
    const canvas = document.createElement("canvas");
    canvas.width = 2;
    canvas.height = 1;
    const ctx = canvas.getContext("2d")!;
    ctx.fillStyle = "rgb(200, 100, 50)";
    ctx.fillRect(0, 0, 1, 1);
    const image = ctx.getImageData(0, 0, 2, 1);
    m.applyColorAdjust(image.data, { saturation: -100, contrast: 100 });
    ctx.putImageData(image, 0, 0);
    return Array.from(ctx.getImageData(0, 0, 2, 1).data);
  });
  expect(pixels).toEqual([122, 122, 122, 255, 0, 0, 0, 0]);
});

it("draws shape paths onto a canvas", async () => {
  const page = await harness.newPage();
  const hits = await withModule(page, "/templates/geometry.ts", (g) => {
    const ctx = document.createElement("canvas").getContext("2d")!;
    ctx.beginPath();
    g.tracePath(ctx, g.shapePath({ kind: "heart" }, 100, 100));
    return [ctx.isPointInPath(50, 60), ctx.isPointInPath(50, 2), ctx.isPointInPath(3, 90)];
  });
  expect(hits).toEqual([true, false, false]);
});
