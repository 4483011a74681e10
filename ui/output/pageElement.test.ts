import { describe, expect, it } from "vitest";
import type { Slot } from "../templates/template";
import {
  isBehindImageElement,
  moveElement,
  newImageElement,
  newLineElement,
  newTextElement,
  normaliseElements,
  reanchorElement,
  type PageElement,
  type TextElement,
} from "./pageElement";

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const ID = /^el_[a-z0-9]{9}$/;

const slot: Slot = { id: "s_1", x: 20, y: 30, w: 40, h: 20, rotation: 90, shape: { kind: "rect" } };

describe("factories", () => {
  it("make elements with their defaults in record order", () => {
    const text = newTextElement();
    expect(text.id).toMatch(ID);
    expect(JSON.stringify({ ...text, id: "x" })).toBe(
      '{"id":"x","kind":"text","anchor":"page","filledOnly":true,"x":10,"y":6,"text":"","size":9,"bold":false,' +
        '"color":"#000000","align":"center","rotation":0,"maxWidth":0}',
    );
    expect(newLineElement({ dashed: true })).toMatchObject({ kind: "line", filledOnly: false, x1: 10, y1: 10, x2: 50, y2: 10, width: 0.2, dashed: true });
    const image = newImageElement({ src: PNG, pxW: 640, pxH: 480, id: "el_given" });
    expect(Object.keys(image)).toEqual(["id", "kind", "anchor", "filledOnly", "x", "y", "w", "h", "rotation", "opacity", "src", "pxW", "pxH", "name", "behind"]);
    expect(image).toMatchObject({ id: "el_given", src: PNG, pxW: 640, pxH: 480, w: 25, opacity: 1, filledOnly: true });
  });

  it("tell pictures drawn under the photos", () => {
    expect(isBehindImageElement(newImageElement({ src: PNG, pxW: 1, pxH: 1, behind: true }))).toBe(true);
    expect(isBehindImageElement(newImageElement({ src: PNG, pxW: 1, pxH: 1 }))).toBe(false);
    expect(isBehindImageElement(newTextElement())).toBe(false);
  });
});

describe("moveElement", () => {
  it("moves a line's ends, or the element's x and y, to 0.001 mm", () => {
    expect(moveElement(newLineElement(), 0.1, 0.2)).toMatchObject({ x1: 10.1, y1: 10.2, x2: 50.1, y2: 10.2 });
    const text = newTextElement({ x: 1.00049, y: 0 });
    expect(moveElement(text, 0.1, -0.33333)).toMatchObject({ x: 1.1, y: -0.333 });
    expect(text.x).toBe(1.00049);
  });
});

describe("reanchorElement", () => {
  it("keeps an element that already has the anchor", () => {
    const text = newTextElement();
    expect(reanchorElement(text, "page", slot)).toBe(text);
  });

  it("keeps a text's place on the page in the turned slot's box", () => {
    const text = newTextElement({ x: 40, y: 40, rotation: 10 });
    const inSlot = reanchorElement(text, "slot", slot);
    // The slot turns a quarter about its centre (40, 40): the page point (x, y) is (y - 20, 50 - x) in its box.
    expect(inSlot).toMatchObject({ anchor: "slot", filledOnly: true, x: 20, y: 10, rotation: -80 });
    const back = reanchorElement(inSlot, "page", slot);
    expect(back).toMatchObject({ anchor: "page", filledOnly: false, x: 40, y: 40, rotation: 10 });
  });

  it("moves a line's ends and a picture's centre", () => {
    const line = reanchorElement(newLineElement({ x1: 20, y1: 30, x2: 60, y2: 30 }), "slot", slot);
    expect(line).toMatchObject({ x1: 10, y1: 30, x2: 10, y2: -10 });
    const image = reanchorElement(newImageElement({ src: PNG, pxW: 1, pxH: 1, x: 35, y: 35, w: 10, h: 10 }), "slot", slot);
    expect(image).toMatchObject({ x: 15, y: 5, w: 10, h: 10, rotation: -90 });
  });

  it("keeps the angle inside a full turn", () => {
    const text = newTextElement({ anchor: "slot", rotation: 300 });
    expect(reanchorElement(text, "page", slot).rotation).toBe(30);
  });

  it("only changes the anchor without a slot", () => {
    const text = newTextElement({ x: 3, y: 4 });
    expect(reanchorElement(text, "slot")).toEqual({ ...text, anchor: "slot", filledOnly: true });
  });
});

describe("normaliseElements", () => {
  it("is nothing for a value that is not a list or keeps no entry", () => {
    expect(normaliseElements(undefined)).toBeUndefined();
    expect(normaliseElements({ 0: { kind: "text" } })).toBeUndefined();
    expect(normaliseElements([1, "x", null, [], { kind: "circle" }])).toBeUndefined();
  });

  it("keeps at most 200 entries", () => {
    const raw = Array.from({ length: 250 }, (_, i) => ({ kind: "text", id: `t${i}` }));
    const elements = normaliseElements(raw)!;
    expect(elements).toHaveLength(200);
    expect(elements[199].id).toBe("t199");
  });

  it("gives new ids to missing, empty and repeated ones and cuts long ones", () => {
    const ids = normaliseElements([
      { kind: "text", id: "a" },
      { kind: "line", id: "a" },
      { kind: "text" },
      { kind: "text", id: "" },
      { kind: "text", id: "x".repeat(80) },
    ])!.map((e) => e.id);
    expect(ids[0]).toBe("a");
    expect(ids[1]).toMatch(ID);
    expect(ids[2]).toMatch(ID);
    expect(ids[3]).toMatch(ID);
    expect(ids[4]).toBe("x".repeat(64));
  });

  it("drops pictures that are not PNG or JPEG data", () => {
    const kept = normaliseElements([
      { kind: "image", src: "data:image/gif;base64,R0lGOD" },
      { kind: "image", src: 42 },
      { kind: "image" },
      { kind: "image", src: "data:image/jpeg;base64,/9j/" },
      { kind: "image", src: PNG },
    ])!;
    expect(kept.map((e) => (e.kind === "image" ? e.src.slice(0, 15) : ""))).toEqual(["data:image/jpeg", "data:image/png;"]);
  });

  it("clamps, defaults and reads numeric texts field by field", () => {
    const [text, line, image] = normaliseElements([
      { id: "t", kind: "text", x: "12.5", y: 9000, size: 0, color: "red", align: "justify", rotation: -400, maxWidth: Infinity, text: "y".repeat(2100), bold: "yes" },
      { id: "l", kind: "line", anchor: "slot", x1: NaN, width: 50, color: "#ABCDEF12", dashed: true },
      { id: "i", kind: "image", src: PNG, anchor: "slot", filledOnly: false, w: 0, opacity: 2, pxW: "640", pxH: 0, name: 5, behind: true },
    ]) as PageElement[];
    expect(text).toMatchObject({ anchor: "page", filledOnly: false, x: 12.5, y: 5000, size: 1, color: "#000000", align: "center", rotation: -360, maxWidth: 0, bold: false });
    expect((text as TextElement).text).toHaveLength(2000);
    expect(JSON.stringify(line)).toBe(
      '{"id":"l","kind":"line","anchor":"slot","filledOnly":true,"x1":0,"y1":0,"x2":0,"y2":0,"width":10,"color":"#ABCDEF12","dashed":true}',
    );
    expect(image).toMatchObject({ anchor: "slot", filledOnly: false, x: 0, w: 0.5, h: 25, opacity: 1, pxW: 640, pxH: 1, name: "", behind: true, rotation: 0 });
  });
});
