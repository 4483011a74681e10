import { describe, expect, it } from "vitest";
import { makeTemplate, newGenerator } from "./template";
import {
  normaliseGenerator,
  normalisePartialTextStyle,
  normaliseShape,
  normaliseTextStyle,
  parseTemplate,
  serialiseTemplate,
  TemplateError,
} from "./templateFile";

const MARKER = { schema: "varnel.template" };

describe("parseTemplate", () => {
  it("reads a bare schema marker as a blank Letter template", () => {
    const template = parseTemplate(MARKER);
    expect(template).toMatchObject({
      name: "Imported template",
      page: { width: 215.9, height: 279.4 },
      units: "in",
      slots: [],
      generator: null,
      cut: { style: "outline", color: "#9a9a9a" },
      guides: { bleed: 0, safe: 0, face: 0 },
      fillOrder: "rows",
      reference: null,
    });
    for (const key of ["builtIn", "buttonFace", "elements", "colorAdjust", "registration"]) {
      expect(template).not.toHaveProperty(key);
    }
  });

  it.each([
    [null, "Not a Varnel template file."],
    [[MARKER], "Not a Varnel template file."],
    ["varnel.template", "Not a Varnel template file."],
    [{}, "This file is not a Varnel template (missing schema marker)."],
    [{ schema: "varnel.project" }, "This file is not a Varnel template (missing schema marker)."],
  ])("refuses %j", (raw, message) => {
    expect(() => parseTemplate(raw)).toThrow(new TemplateError(message));
    expect(() => parseTemplate(raw)).toThrow(TemplateError);
  });

  it("gives duplicate and missing slot ids new ones, the first keeping its own", () => {
    const { slots } = parseTemplate({ ...MARKER, slots: [{ id: "a" }, { id: "a" }, 5] });
    expect(slots.map((s) => [s.x, s.y, s.w, s.h, s.shape.kind])).toEqual(Array(3).fill([0, 0, 10, 10, "rect"]));
    expect(slots[0].id).toBe("a");
    expect(new Set(slots.map((s) => s.id)).size).toBe(3);
    expect(slots[1].id).toMatch(/^s_[a-z0-9]{9}$/);
  });

  it.each([
    [{ w: "12.5", h: 0.1, rotation: 400, x: "3mm" }, { w: 12.5, h: 0.5, rotation: 360, x: 3 }],
    [{ text: { bold: true, size: 3 } }, { text: { bold: true } }],
    [{ text: { nothing: 1 } }, {}],
  ])("clamps slot fields %j", (raw, expected) => {
    const [slot] = parseTemplate({ ...MARKER, slots: [raw] }).slots;
    expect(slot).toMatchObject(expected);
    if (!("text" in expected)) expect(slot).not.toHaveProperty("text");
  });

  it("cuts lists to their limits and texts to their lengths", () => {
    const template = parseTemplate({
      ...MARKER,
      name: "",
      description: "d".repeat(3000),
      tags: [1, "a".repeat(50), ...Array.from({ length: 30 }, (_, i) => `t${i}`)],
      slots: Array.from({ length: 5003 }, () => ({})),
      page: { width: 5, height: 9000 },
    });
    expect(template.name).toBe("Imported template");
    expect(template.description).toHaveLength(2000);
    expect(template.tags).toHaveLength(20);
    expect(template.tags[0]).toBe("a".repeat(40));
    expect(template.slots).toHaveLength(5000);
    expect(template.page).toEqual({ width: 10, height: 5000 });
  });

  it("keeps a stored id only when asked, and never an empty one", () => {
    const id = "tpl_" + "x".repeat(80);
    expect(parseTemplate({ ...MARKER, id }, { keepId: true }).id).toBe(id.slice(0, 64));
    expect(parseTemplate({ ...MARKER, id: "tpl_keep" }).id).not.toBe("tpl_keep");
    expect(parseTemplate({ ...MARKER, id: "" }, { keepId: true }).id).toMatch(/^tpl_[a-z0-9]{9}$/);
  });

  it.each([
    [{ registration: { kind: "crop" } }, null],
    [{ registration: { kind: "silhouette", inset: 500 } }, { kind: "silhouette", inset: 100, length: 20, thickness: 0.5 }],
    [{ registration: 0 }, undefined],
    [{}, undefined],
  ])("reads registration marks of %j", (raw, expected) => {
    const template = parseTemplate({ ...MARKER, ...raw });
    if (expected === undefined) expect(template).not.toHaveProperty("registration");
    else expect(template.registration).toEqual(expected);
  });

  it("reads the optional fields: button face, colour adjustment, page elements, never builtIn or reference", () => {
    const template = parseTemplate({
      ...MARKER,
      buttonFace: 2000,
      builtIn: true,
      reference: { dataUrl: "data:image/png;base64,AA==", opacity: 1 },
      colorAdjust: { brightness: 10 },
      elements: [{ kind: "text", text: "Hi" }, { kind: "blob" }],
      createdAt: -5,
    });
    expect(template.buttonFace).toBe(1000);
    expect(template).not.toHaveProperty("builtIn");
    expect(template.reference).toBeNull();
    expect(template.colorAdjust).toEqual({ brightness: 10, contrast: 0, saturation: 0 });
    expect(template.elements).toHaveLength(1);
    expect(template.createdAt).toBe(0);
    expect(parseTemplate({ ...MARKER, colorAdjust: { brightness: 0 } })).not.toHaveProperty("colorAdjust");
  });
});

describe("normalisers", () => {
  it.each([
    [{ kind: "hexagon", sides: 7.6 }, { kind: "rect", sides: 8 }],
    [{ kind: "star", points: 100, innerRatio: 0, angle: "x" }, { kind: "star", points: 64, innerRatio: 0.05, angle: 0 }],
    [{ kind: "contour", border: "wide", borderColor: "white" }, { kind: "contour", border: 3.175, borderColor: "#ffffff" }],
    [{ kind: "contour", borderColor: null }, { kind: "contour", borderColor: null }],
    [{ kind: "path", d: 5, radius: -1 }, { kind: "path", radius: 0 }],
    [null, { kind: "rect" }],
  ])("normaliseShape(%j)", (raw, expected) => {
    expect(normaliseShape(raw)).toEqual(expected);
  });

  it.each([
    [{ indentLeft: 0 }, {}],
    [{ indentLeft: "x" }, { indentLeft: 0 }],
    [{ indentRight: 2000 }, { indentRight: 1000 }],
    [{ outlineColor: "blue" }, { outlineColor: "#ffffff" }],
    [{ outlineColor: "" }, { outlineColor: null }],
    [{ align: "justify", fontSize: 0, color: "#ABC" }, { align: "center", fontSize: 1, color: "#ABC" }],
  ])("normaliseTextStyle(%j)", (raw, expected) => {
    const style = normaliseTextStyle(raw);
    expect(style).toMatchObject(expected);
    if (!("indentLeft" in expected)) expect(style).not.toHaveProperty("indentLeft");
  });

  it("keeps only the text style keys the input holds", () => {
    expect(normalisePartialTextStyle({ fontSize: 900, indentLeft: 0, colour: "#000", vAlign: "top" })).toEqual({
      fontSize: 500,
      vAlign: "top",
    });
    expect(normalisePartialTextStyle({ indentLeft: 0 })).toBeUndefined();
    expect(normalisePartialTextStyle("bold")).toBeUndefined();
  });

  it.each([
    [{ cols: 0, rows: "x" }, { cols: 1, rows: 1 }],
    [{ cols: null, rows: 2.6 }, { cols: null, rows: 3 }],
    [{ cols: 900 }, { cols: 500, rows: null }],
    [{ turn: "eighth", arrangement: "spiral" }, { turn: "eighth", arrangement: "grid" }],
    [{ gapX: -500, margins: { top: -1 } }, { gapX: -100, margins: { top: 0, right: 6.35, bottom: 6.35, left: 6.35 } }],
  ])("normaliseGenerator(%j)", (raw, expected) => {
    expect(normaliseGenerator(raw)).toMatchObject(expected);
  });

  it("gives a generator its defaults, a rectangle where no shape is given, and no turn unless valid", () => {
    const gen = normaliseGenerator({ turn: "sometimes" })!;
    expect(gen).toEqual({ ...newGenerator(), shape: { kind: "rect" } });
    expect(normaliseGenerator("grid")).toBeNull();
  });
});

describe("serialiseTemplate", () => {
  it("writes the fields in file order with exportedBy last, without builtIn or reference", () => {
    const template = makeTemplate({ name: "Built in", page: { width: 100, height: 150 }, gen: newGenerator(), builtIn: true });
    template.reference = { dataUrl: "data:image/png;base64,AA==", opacity: 0.5 };
    // A record whose keys arrive in another order is still written in file order.
    const shuffled = Object.fromEntries(Object.entries(template).reverse()) as typeof template;
    const text = serialiseTemplate(shuffled);
    expect(text.split("\n")[1]).toBe('  "schema": "varnel.template",');
    const keys = Object.keys(JSON.parse(text));
    expect(keys).toEqual([
      "schema",
      "version",
      "id",
      "name",
      "description",
      "category",
      "tags",
      "page",
      "units",
      "slots",
      "generator",
      "guides",
      "cut",
      "fillOrder",
      "text",
      "createdAt",
      "updatedAt",
      "exportedBy",
    ]);

    const read = parseTemplate(JSON.parse(text));
    expect(read).not.toHaveProperty("builtIn");
    expect(read.reference).toBeNull();
    expect(read.id).not.toBe(template.id);
    expect(read.slots).toEqual(template.slots);
    expect(read.generator).toEqual(template.generator);
  });

  it("places the optional fields where they belong", () => {
    const template = parseTemplate({
      ...MARKER,
      buttonFace: 25.4,
      registration: { kind: "silhouette" },
      colorAdjust: { contrast: 5 },
      elements: [{ kind: "line" }],
    });
    const keys = Object.keys(JSON.parse(serialiseTemplate(template)));
    expect(keys.slice(keys.indexOf("text"))).toEqual([
      "text",
      "buttonFace",
      "colorAdjust",
      "elements",
      "registration",
      "createdAt",
      "updatedAt",
      "exportedBy",
    ]);
  });
});
