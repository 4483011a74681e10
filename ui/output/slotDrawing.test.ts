import { describe, expect, it } from "vitest";
import type { ImageMeta } from "../projects/imageMeta";
import { defaultContentAdjust, makeSlotContent, type ContentAdjust } from "../projects/project";
import { contourPlacement } from "../templates/contourPlacement";
import { defaultTextStyle, type Slot } from "../templates/template";
import {
  bleedBox,
  boxPlacement,
  effectiveDpi,
  effectiveTextStyle,
  slotClipBox,
  slotImagePlacement,
  slotRasterKey,
} from "./slotDrawing";

const adjust = (partial: Partial<ContentAdjust> = {}): ContentAdjust => ({ ...defaultContentAdjust, ...partial });
const rectSlot: Slot = { id: "s1", x: 10, y: 10, w: 40, h: 30, rotation: 0, shape: { kind: "rect" } };
const contourSlot: Slot = { ...rectSlot, shape: { kind: "contour", border: 2 } };
const photo: ImageMeta = { id: "img_a", name: "a.jpg", width: 1000, height: 500, bytes: 1, mime: "image/jpeg", addedAt: 0 };

describe("boxes", () => {
  it("grows the slot by the bleed, and contour slots by 0.25 mm more", () => {
    expect(bleedBox(rectSlot, 2)).toEqual({ x: -2, y: -2, w: 44, h: 34 });
    expect(slotClipBox(rectSlot, 2)).toEqual({ x: -2, y: -2, w: 44, h: 34 });
    expect(slotClipBox(contourSlot, 2)).toEqual({ x: -2.25, y: -2.25, w: 44.5, h: 34.5 });
  });
});

describe("boxPlacement", () => {
  const box = { x: 0, y: 0, w: 20, h: 30 };
  it.each<[string, Partial<ContentAdjust>, Partial<ReturnType<typeof boxPlacement>>]>([
    ["cover fills the box", {}, { cx: 10, cy: 15, scale: 0.15, drawW: 60, drawH: 30 }],
    ["contain shows the whole photo", { fit: "contain" }, { scale: 0.05, drawW: 20, drawH: 10 }],
    // A landscape photo turned into a portrait slot: its height fits the slot's width.
    ["a quarter turn swaps the photo's sides", { rotation: 90 }, { scale: 0.1, drawW: 40, drawH: 20, rotation: 90 }],
    ["turns are reduced to one turn", { rotation: -90 }, { scale: 0.1, rotation: 270 }],
    ["zoom multiplies the fit", { zoom: 2 }, { scale: 0.3 }],
    ["zoom 0.01 acts as 0.05", { zoom: 0.01 }, { scale: 0.0075 }],
    ["offsets are shares of the box", { offsetX: 0.5, offsetY: -0.1 }, { cx: 20, cy: 12 }],
    ["flips are copied", { flipH: true, flipV: true }, { flipH: true, flipV: true }],
  ])("%s", (_, partial, expected) => {
    const placement = boxPlacement(box, 400, 200, adjust(partial));
    for (const [key, value] of Object.entries(expected)) {
      if (typeof value === "number") expect(placement[key as keyof typeof placement]).toBeCloseTo(value, 9);
      else expect(placement[key as keyof typeof placement]).toBe(value);
    }
  });
});

describe("slotImagePlacement and effectiveDpi", () => {
  it("places in the bleed box, or by the photo's outline in contour slots", () => {
    const placed = slotImagePlacement(rectSlot, 1, adjust(), photo);
    expect(placed).toMatchObject({ cx: 20, cy: 15 });
    expect(placed.scale).toBeCloseTo(32 / 500);
    expect(slotImagePlacement(contourSlot, 1, adjust(), photo)).toEqual(contourPlacement(contourSlot, adjust(), photo));
  });

  it("is the photo's pixels per inch on paper", () => {
    const square: Slot = { ...rectSlot, w: 50.8, h: 25.4 };
    expect(effectiveDpi(square, 0, adjust(), photo)).toBeCloseTo(500);
    expect(effectiveDpi(square, 0, adjust({ zoom: 2 }), photo)).toBeCloseTo(250);
  });
});

describe("effectiveTextStyle", () => {
  it("overlays the slot's override and the content's style on the template's", () => {
    const slot: Slot = { ...rectSlot, text: { fontSize: 20, color: "#ff0000", bold: undefined } };
    const content = makeSlotContent({ text: "Hi" });
    content.text!.style = { color: "#00ff00" };
    expect(effectiveTextStyle(defaultTextStyle, content, slot)).toEqual({ ...defaultTextStyle, fontSize: 20, color: "#00ff00" });
  });

  it("hands back the template's style when the content has no text", () => {
    expect(effectiveTextStyle(defaultTextStyle, makeSlotContent({ imageId: "img_a" }), { text: { fontSize: 20 } })).toBe(defaultTextStyle);
    expect(effectiveTextStyle(defaultTextStyle, null, rectSlot)).toBe(defaultTextStyle);
  });
});

describe("slotRasterKey", () => {
  it("is the JSON of everything the slot's picture depends on", () => {
    const content = makeSlotContent({ imageId: "img_a", background: "#123456", text: "Hi" });
    const key = slotRasterKey(rectSlot, 1.5, content, defaultTextStyle);
    expect(JSON.parse(key)).toEqual([40, 30, { kind: "rect" }, 1.5, "img_a", content.adjust, "#123456", ["Hi", defaultTextStyle]]);
    expect(slotRasterKey(rectSlot, 0, makeSlotContent({ imageId: "img_a" }), defaultTextStyle)).toBe(
      JSON.stringify([40, 30, { kind: "rect" }, 0, "img_a", defaultContentAdjust, null, null]),
    );
  });

  it("differs exactly when the picture would", () => {
    const content = makeSlotContent({ imageId: "img_a", text: "Hi" });
    const key = (c = content, slot = rectSlot) => slotRasterKey(slot, 0, c, defaultTextStyle);
    expect(key(structuredClone(content), { ...rectSlot, id: "other", x: 99 })).toBe(key());
    expect(key(makeSlotContent({ adjust: { rotation: 90 } }, content))).not.toBe(key());
    expect(key(makeSlotContent({ text: "Ho" }, content))).not.toBe(key());
    expect(key(content, { ...rectSlot, text: { bold: true } })).not.toBe(key());
  });
});
