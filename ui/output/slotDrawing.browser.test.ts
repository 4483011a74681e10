// Slots drawn on a real canvas from a 40 × 20 px photo of four coloured quarters:
// red top left, green top right, blue bottom left, yellow bottom right.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { ImageMeta } from "../projects/imageMeta";
import { defaultContentAdjust, type ContentAdjust, type SlotContent } from "../projects/project";
import { defaultTextStyle, type Shape } from "../templates/template";
import type { ColorAdjust } from "./colorAdjust";
import { startWebHarness, withModule, type WebHarness } from "../e2e/web/harness";

let harness: WebHarness;
beforeAll(async () => {
  harness = await startWebHarness();
});
afterAll(async () => {
  await harness?.close();
});

interface SlotCase {
  w: number;
  h: number;
  shape?: Shape;
  bleed?: number;
  adjust?: Partial<ContentAdjust>;
  background?: string | null;
  text?: string;
  photo?: boolean;
  meta?: ImageMeta | null;
  underlay?: string | null;
  clip?: boolean;
  colorAdjust?: ColorAdjust;
  /** Points in slot mm to read back. */
  points: [number, number][];
}

interface SlotResult {
  colours: string[];
  /** [width, height] of every pixel read taken from a tile. */
  tileReads: [number, number][];
}

const NAMED: Record<string, number[]> = {
  black: [0, 0, 0],
  red: [255, 0, 0],
  green: [0, 255, 0],
  blue: [0, 0, 255],
  yellow: [255, 255, 0],
  white: [255, 255, 255],
  cyan: [0, 255, 255],
  magenta: [255, 0, 255],
};

function colourName([r, g, b, a]: number[]): string {
  if (a < 10) return "clear";
  for (const [name, rgb] of Object.entries(NAMED)) {
    if (Math.abs(r - rgb[0]) + Math.abs(g - rgb[1]) + Math.abs(b - rgb[2]) < 40) return name;
  }
  if (Math.max(r, g, b) - Math.min(r, g, b) < 6) return "grey";
  return `rgb(${r}, ${g}, ${b})`;
}

const MARGIN_MM = 5;

async function drawCase(c: SlotCase, pxPerMm = 4): Promise<SlotResult> {
  const page = await harness.newPage();
  const content: SlotContent = {
    imageId: c.meta ? c.meta.id : c.photo ? "img_q" : null,
    adjust: { ...defaultContentAdjust, ...c.adjust },
    background: c.background ?? null,
    text: c.text ? { text: c.text, style: {} } : null,
  };
  const arg = {
    input: {
      slot: { id: "s1", x: 0, y: 0, w: c.w, h: c.h, rotation: 0, shape: c.shape ?? { kind: "rect" } },
      bleed: c.bleed ?? 0,
      content,
      textStyle: { ...defaultTextStyle, color: "#000000" },
      pxPerMm,
      clip: c.clip,
      underlay: c.underlay ?? null,
      colorAdjust: c.colorAdjust,
      meta: c.meta ?? null,
    },
    photo: c.photo !== false,
    margin: MARGIN_MM,
    points: c.points,
  };
  const result = await withModule(
    page,
    "/output/slotDrawing.ts",
    (m, a) => {
      const photo = document.createElement("canvas");
      photo.width = 40;
      photo.height = 20;
      const p = photo.getContext("2d")!;
      for (const [x, y, colour] of [[0, 0, "#ff0000"], [20, 0, "#00ff00"], [0, 10, "#0000ff"], [20, 10, "#ffff00"]] as const) {
        p.fillStyle = colour;
        p.fillRect(x, y, 20, 10);
      }
      const { input, margin } = a;
      const target = document.createElement("canvas");
      target.width = Math.round((input.slot.w + 2 * margin) * input.pxPerMm);
      target.height = Math.round((input.slot.h + 2 * margin) * input.pxPerMm);
      const ctx = target.getContext("2d")!;
      ctx.setTransform(input.pxPerMm, 0, 0, input.pxPerMm, margin * input.pxPerMm, margin * input.pxPerMm);
      // Records the pixel reads of recolouring tiles (the target itself is read only afterwards).
      const tileReads: [number, number][] = [];
      const read = CanvasRenderingContext2D.prototype.getImageData;
      CanvasRenderingContext2D.prototype.getImageData = function (this: CanvasRenderingContext2D, ...args: Parameters<typeof read>) {
        tileReads.push([args[2], args[3]]);
        return read.apply(this, args);
      };
      try {
        m.drawSlot(ctx, { ...input, image: a.photo ? { source: photo, width: 40, height: 20 } : null });
      } finally {
        CanvasRenderingContext2D.prototype.getImageData = read;
      }
      const pixels = a.points.map(([x, y]: [number, number]) => {
        const px = Math.floor((x + margin) * input.pxPerMm);
        const py = Math.floor((y + margin) * input.pxPerMm);
        return Array.from(ctx.getImageData(px, py, 1, 1).data);
      });
      return { pixels, tileReads };
    },
    arg,
  );
  return { colours: result.pixels.map(colourName), tileReads: result.tileReads };
}

const quarters: [number, number][] = [
  [10, 5],
  [30, 5],
  [10, 15],
  [30, 15],
];

describe("photos in slots", () => {
  it.each<[string, SlotCase, string[]]>([
    ["cover fills the slot", { w: 40, h: 20, points: quarters }, ["red", "green", "blue", "yellow"]],
    ["a horizontal flip mirrors left and right", { w: 40, h: 20, adjust: { flipH: true }, points: quarters }, ["green", "red", "yellow", "blue"]],
    ["a vertical flip mirrors top and bottom", { w: 40, h: 20, adjust: { flipV: true }, points: quarters }, ["blue", "yellow", "red", "green"]],
    [
      // Turned clockwise, the landscape photo's height fits the portrait slot's width.
      "a quarter turn with cover fills a portrait slot",
      { w: 20, h: 40, adjust: { rotation: 90 }, points: [[15, 10], [15, 30], [5, 10], [5, 30]] },
      ["red", "green", "blue", "yellow"],
    ],
    [
      "contain shows the whole photo on the background",
      { w: 40, h: 40, adjust: { fit: "contain" }, background: "#00ffff", points: [[20, 5], [10, 15], [30, 25], [20, 35]] },
      ["cyan", "red", "yellow", "cyan"],
    ],
    [
      "the shape clips, the underlay lies under everything",
      { w: 40, h: 40, shape: { kind: "circle" }, underlay: "#ffffff", adjust: { fit: "contain" }, points: [[1, 1], [20, 5], [-1, 20]] },
      ["white", "white", "clear"],
    ],
    ["without a photo only the background is drawn", { w: 40, h: 20, photo: false, background: "#00ffff", points: [[10, 5]] }, ["cyan"]],
    ["clip false leaves clipping to the caller", { w: 40, h: 40, shape: { kind: "circle" }, clip: false, points: [[1, 1]] }, ["red"]],
    ["the photo covers the bleed", { w: 40, h: 20, bleed: 2, points: [[-1.5, 5], [-2.5, 5], [41.5, 15]] }, ["red", "clear", "yellow"]],
    [
      "the template's and the content's adjustments combine",
      { w: 40, h: 20, colorAdjust: { brightness: 0, contrast: 0, saturation: -50 }, adjust: { saturation: -100 }, points: [[10, 5]] },
      ["grey"],
    ],
  ])("%s", async (_, c, expected) => {
    expect((await drawCase(c)).colours).toEqual(expected);
  });
});

describe("colour-adjusted photos", () => {
  it("draws a neutral combined adjustment without a tile", async () => {
    const result = await drawCase({
      w: 40,
      h: 20,
      colorAdjust: { brightness: 50, contrast: 0, saturation: 0 },
      adjust: { brightness: -100 / 3 },
      points: [[10, 5]],
    });
    expect(result).toEqual({ colours: ["red"], tileReads: [] });
  });

  // At 307 mm, 307 × (6000 ÷ 307) comes out just above 6000.
  it.each([
    [400, [6000, 300]],
    [307, [6000, 391]],
  ])("recolours a %s mm slot at 600 dpi on a tile of 6000 px on its long side", async (w, tile) => {
    const result = await drawCase({ w, h: 20, adjust: { saturation: -100 }, points: [[100, 5], [300, 15]] }, 600 / 25.4);
    expect(result).toEqual({ colours: ["grey", "grey"], tileReads: [tile] });
  });
});

describe("contour slots", () => {
  // The subject fills the middle half of the photo: placed in a 24 × 14 mm sticker with a 2 mm
  // border it spans 2..22 by 2..12 mm, one photo pixel a millimetre, red at its top left.
  const meta: ImageMeta = {
    id: "img_q",
    name: "q.png",
    width: 40,
    height: 20,
    bytes: 1,
    mime: "image/png",
    addedAt: 0,
    outline: { d: "M10 5L30 5L30 15L10 15Z", source: "alpha" },
  };
  const sticker = (shape: Partial<Shape> = {}): Shape => ({ kind: "contour", border: 2, borderColor: "#ff00ff", ...shape });
  const points: [number, number][] = [
    [6, 4],
    [18, 10],
    [1, 7],
    [-1.5, 7],
  ];

  it.each<[string, SlotCase, string[]]>([
    ["shows the photo inside its outline and the border colour around it", { w: 24, h: 14, shape: sticker(), meta, points }, ["red", "yellow", "magenta", "clear"]],
    ["fills white when the shape names no border colour", { w: 24, h: 14, shape: { kind: "contour", border: 2 }, meta, points }, ["red", "yellow", "white", "clear"]],
    ["takes the content's background as the border", { w: 24, h: 14, shape: sticker(), background: "#00ffff", meta, points }, ["red", "yellow", "cyan", "clear"]],
    ["fills nothing for a null border colour", { w: 24, h: 14, shape: sticker({ borderColor: null }), meta, points }, ["red", "yellow", "clear", "clear"]],
    ["draws the border alone while the photo is missing", { w: 24, h: 14, shape: sticker(), meta, photo: false, points }, ["magenta", "magenta", "magenta", "clear"]],
    ["draws nothing without the photo's record", { w: 24, h: 14, shape: sticker(), photo: true, points }, ["clear", "clear", "clear", "clear"]],
    ["recolours the photo but not the border", { w: 24, h: 14, shape: sticker(), meta, adjust: { saturation: -100 }, points }, ["grey", "grey", "magenta", "clear"]],
    ["draws no text", { w: 24, h: 14, shape: sticker(), meta, photo: false, text: "████", points: [[12, 7]] }, ["magenta"]],
  ])("%s", async (_, c, expected) => {
    expect((await drawCase(c)).colours).toEqual(expected);
  });
});

it("draws the slot's text in its style", async () => {
  const result = await drawCase({ w: 40, h: 20, photo: false, background: "#ffffff", text: "████", points: [[20, 10], [20, 2]] });
  expect(result.colours).toEqual(["black", "white"]);
});
