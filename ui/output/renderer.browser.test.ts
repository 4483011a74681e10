// The sheet renderer on a real canvas: items, backgrounds, calibration, cancelling and yielding.
import { afterAll, beforeAll, expect, it } from "vitest";
import { defaultContentAdjust } from "../projects/project";
import { defaultTextStyle } from "../templates/template";
import { startWebHarness, withModule, type WebHarness } from "../e2e/web/harness";

let harness: WebHarness;
beforeAll(async () => {
  harness = await startWebHarness();
});
afterAll(async () => {
  await harness?.close();
});

const square = (x: number, y: number, w: number, h: number) => [
  { t: "M", x, y },
  { t: "L", x: x + w, y },
  { t: "L", x: x + w, y: y + h },
  { t: "L", x, y: y + h },
  { t: "Z" },
];

it("renders paths, text and rasters of a document onto a new canvas", async () => {
  const page = await harness.newPage();
  const result = await withModule(
    page,
    "/output/renderer.ts",
    async (m, shapes) => {
      const doc = {
        width: 100,
        height: 50,
        items: [
          { kind: "path", path: shapes.red, fill: "#ff0000" },
          // Moved by its matrix; a dashed 2 mm stroke along y = 30.
          { kind: "path", path: shapes.red, matrix: [1, 0, 0, 1, 20, 0], fill: "#0000ff" },
          { kind: "path", path: shapes.line, stroke: { color: "#00ff00", width: 2, dash: [4, 4] } },
          { kind: "path", path: shapes.red, matrix: [1, 0, 0, 1, 40, 0] },
          { kind: "text", x: 90, y: 45, text: "WWW", size: 8, color: "#000000", align: "right", bold: true },
          {
            kind: "raster",
            key: "r",
            matrix: [1, 0, 0, 1, 60, 0],
            box: { x: 0, y: 0, w: 10, h: 10 },
            clip: shapes.half,
            photo: false,
            draw: async (ctx: CanvasRenderingContext2D, pxPerMm: number) => {
              await new Promise((resolve) => setTimeout(resolve, 5));
              ctx.fillStyle = pxPerMm === 10 ? "#ff00ff" : "#000000";
              ctx.fillRect(0, 0, 10, 10);
            },
          },
        ],
      };
      const canvas = (await m.renderPageToCanvas(doc, 254)) as HTMLCanvasElement;
      const ctx = canvas.getContext("2d")!;
      const at = (x: number, y: number) => Array.from(ctx.getImageData(x * 10, y * 10, 1, 1).data);
      let dark = 0;
      let darkRight = 0;
      const text = ctx.getImageData(0, 350, 1000, 110).data;
      for (let i = 0; i < text.length; i += 4) {
        if (text[i] < 100 && text[i + 1] < 100 && text[i + 2] < 100) {
          dark++;
          if ((i / 4) % 1000 > 900) darkRight++;
        }
      }
      return {
        size: [canvas.width, canvas.height],
        red: at(15, 15),
        blue: at(35, 15),
        unpainted: at(55, 15),
        dash: at(2, 30),
        gap: at(6, 30),
        clipped: [at(62, 5), at(68, 5)],
        dark,
        darkRight,
      };
    },
    { red: square(10, 10, 10, 10), line: [{ t: "M", x: 0, y: 30 }, { t: "L", x: 100, y: 30 }], half: square(0, 0, 5, 10) },
  );
  expect(result.size).toEqual([1000, 500]);
  expect(result.red).toEqual([255, 0, 0, 255]);
  expect(result.blue).toEqual([0, 0, 255, 255]);
  expect(result.unpainted).toEqual([255, 255, 255, 255]);
  expect(result.dash).toEqual([0, 255, 0, 255]);
  expect(result.gap).toEqual([255, 255, 255, 255]);
  expect(result.clipped).toEqual([
    [255, 0, 255, 255],
    [255, 255, 255, 255],
  ]);
  // Right-aligned text ends at its anchor, 90 mm.
  expect(result.dark).toBeGreaterThan(200);
  expect(result.darkRight).toBe(0);
});

it("fills backgrounds, applies the calibration in page mm and the pre-matrix last", async () => {
  const page = await harness.newPage();
  const result = await withModule(
    page,
    "/output/renderer.ts",
    async (m, box) => {
      const canvas = document.createElement("canvas");
      canvas.width = 200;
      canvas.height = 100;
      const ctx = canvas.getContext("2d")!;
      const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      const doc = { width: 50, height: 25, background: "#ffff00", items: [{ kind: "path", path: box, fill: "#ff0000" }] };
      // The printer draws 2 % large and 1 mm to the right: the page is drawn through the inverse.
      const calibration = { scaleX: 1.02, scaleY: 1, offsetX: 1, offsetY: 0 };
      await m.renderDisplayList(ctx, doc, { pxPerMm: 2, calibration, background: null, preMatrix: [1, 0, 0, 1, 100, 0] });
      return {
        left: at(50, 50),
        inside: at(100 + 1, 1),
        outsideSheet: at(199, 60),
        // The square from 10 to 20 mm lands from (10 - 1) / 1.02 = 8.82 to 18.63 mm.
        squareStart: [at(100 + 16, 30), at(100 + 18, 30)],
        squareEnd: [at(100 + 36, 30), at(100 + 38, 30)],
      };
    },
    square(10, 10, 10, 10),
  );
  expect(result.left).toEqual([0, 0, 0, 0]);
  expect(result.inside).toEqual([255, 255, 0, 255]);
  expect(result.outsideSheet).toEqual([0, 0, 0, 0]);
  expect(result.squareStart.map((p) => p[1])).toEqual([255, 0]);
  expect(result.squareEnd.map((p) => p[1])).toEqual([0, 255]);
});

it("throws “Render cancelled” before the first item of an aborted render, with the background filled", async () => {
  const page = await harness.newPage();
  const result = await withModule(
    page,
    "/output/renderer.ts",
    async (m, box) => {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 20;
      const ctx = canvas.getContext("2d")!;
      const controller = new AbortController();
      controller.abort();
      const error = await m
        .renderDisplayList(ctx, { width: 20, height: 20, items: [{ kind: "path", path: box, fill: "#ff0000" }] }, {
          pxPerMm: 1,
          background: "#00ff00",
          signal: controller.signal,
        })
        .then(
          () => null,
          (e: DOMException) => ({ name: e.name, message: e.message }),
        );
      // The context is given back as it was.
      ctx.fillRect(0, 0, 1, 1);
      return { error, pixel: Array.from(ctx.getImageData(5, 5, 1, 1).data), corner: Array.from(ctx.getImageData(0, 0, 1, 1).data) };
    },
    square(0, 0, 20, 20),
  );
  expect(result.error).toEqual({ name: "AbortError", message: "Render cancelled" });
  expect(result.pixel).toEqual([0, 255, 0, 255]);
  expect(result.corner).toEqual([0, 0, 0, 255]);
});

it("lets other work run after every 8 items", async () => {
  const page = await harness.newPage();
  const log = await withModule(page, "/output/renderer.ts", async (m) => {
    const seen: string[] = [];
    let running = true;
    // Another task, run whenever the renderer gives the event loop a turn.
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      seen.push("|");
      if (running) channel.port2.postMessage(null);
    };
    const items = Array.from({ length: 20 }, (_, i) => ({
      kind: "raster",
      key: String(i),
      matrix: [1, 0, 0, 1, 0, 0],
      box: { x: 0, y: 0, w: 1, h: 1 },
      photo: false,
      draw: () => {
        seen.push(String(i));
      },
    }));
    const ctx = document.createElement("canvas").getContext("2d")!;
    channel.port2.postMessage(null);
    await m.renderDisplayList(ctx, { width: 1, height: 1, items }, { pxPerMm: 1 });
    running = false;
    channel.port1.close();
    return seen.join(" ");
  });
  // Runs of drawn items between the other task's turns.
  const runs = log
    .split("|")
    .map((run) => run.trim())
    .filter((run) => run !== "")
    .map((run) => run.split(" ").length);
  expect(runs).toEqual([8, 8, 4]);
});

it("renders a slot's raster item onto an offscreen canvas", async () => {
  const page = await harness.newPage();
  const pixels = await withModule(
    page,
    "/output/renderer.ts",
    async (m, a) => {
      // Imported from a text, so the test runner leaves the import to the page.
      const slots = await new Function("url", "return import(url)")(a.origin + "/output/slotDrawing.ts");
      const photo = new OffscreenCanvas(10, 10);
      const p = photo.getContext("2d")!;
      p.fillStyle = "#ff0000";
      p.fillRect(0, 0, 10, 10);
      const slot = { id: "s1", x: 0, y: 0, w: 20, h: 20, rotation: 0, shape: { kind: "circle" } };
      const content = { imageId: "img_r", adjust: a.adjust, background: null, text: null };
      const item = {
        kind: "raster",
        key: "s1",
        matrix: [1, 0, 0, 1, 10, 0],
        box: { x: 0, y: 0, w: 20, h: 20 },
        photo: true,
        draw: (ctx: OffscreenCanvasRenderingContext2D, pxPerMm: number) =>
          slots.drawSlot(ctx, { slot, bleed: 0, content, image: { source: photo, width: 10, height: 10 }, textStyle: a.style, pxPerMm }),
      };
      const canvas = new OffscreenCanvas(80, 40);
      const ctx = canvas.getContext("2d")!;
      await m.renderDisplayList(ctx, { width: 40, height: 20, items: [item] }, { pxPerMm: 2 });
      return [Array.from(ctx.getImageData(40, 20, 1, 1).data), Array.from(ctx.getImageData(21, 1, 1, 1).data)];
    },
    { origin: harness.url, adjust: { ...defaultContentAdjust, saturation: -100 }, style: defaultTextStyle },
  );
  expect(pixels).toEqual([
    [128, 128, 128, 255],
    [255, 255, 255, 255],
  ]);
});
