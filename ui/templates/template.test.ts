import { describe, expect, it } from "vitest";
import {
  defaultTextStyle,
  duplicateTemplate,
  makeMargins,
  makeTemplate,
  newGenerator,
  perSheetText,
} from "./template";

const letter = { width: 215.9, height: 279.4 };

it.each([
  [[5], { top: 5, right: 5, bottom: 5, left: 5 }],
  [[5, 2], { top: 5, right: 2, bottom: 5, left: 2 }],
  [[5, 2, 1], { top: 5, right: 2, bottom: 1, left: 2 }],
  [[5, 2, 1, 0], { top: 5, right: 2, bottom: 1, left: 0 }],
])("makeMargins(%j)", (args, margins) => {
  expect(makeMargins(...(args as [number, number?, number?, number?]))).toEqual(margins);
});

describe("makeTemplate", () => {
  it("fills what the description leaves out and writes no optional keys", () => {
    const template = makeTemplate({ name: "Blank", page: letter, text: { bold: true } });
    expect(template).toMatchObject({
      schema: "varnel.template",
      version: 1,
      name: "Blank",
      description: "",
      category: "custom",
      tags: [],
      units: "in",
      slots: [],
      generator: null,
      guides: { bleed: 0, safe: 0, face: 0 },
      cut: { style: "outline", color: "#9a9a9a", width: 0.15 },
      fillOrder: "rows",
      text: { ...defaultTextStyle, bold: true },
      reference: null,
    });
    expect(template.id).toMatch(/^tpl_[a-z0-9]{9}$/);
    expect(template.createdAt).toBe(template.updatedAt);
    for (const key of ["builtIn", "buttonFace", "elements", "colorAdjust", "registration"]) {
      expect(template).not.toHaveProperty(key);
    }
  });

  it("lays the slots out from the generator when none are given", () => {
    const gen = newGenerator({ kind: "circle" }, 50.8);
    const template = makeTemplate({ name: "Circles", page: letter, gen });
    expect(template.generator).toBe(gen);
    // 203.2 mm across and 266.7 mm down at a pitch of 53.8 mm.
    expect(template.slots).toHaveLength(3 * 5);
    expect(makeTemplate({ name: "Own", page: letter, gen, slots: [] }).slots).toEqual([]);
  });
});

describe("duplicateTemplate", () => {
  it("copies deeply under new ids, named after the original, never built in", () => {
    const original = makeTemplate({ name: "Circles", page: letter, gen: newGenerator(), builtIn: true });
    const copy = duplicateTemplate(original);
    expect(copy.name).toBe("Circles copy");
    expect(copy).not.toHaveProperty("builtIn");
    expect(copy.id).not.toBe(original.id);
    expect(copy.slots.map((s) => s.x)).toEqual(original.slots.map((s) => s.x));
    const ids = new Set(original.slots.map((s) => s.id));
    expect(copy.slots.every((s) => !ids.has(s.id))).toBe(true);
    copy.page.width = 1;
    expect(original.page.width).toBe(215.9);
    expect(duplicateTemplate(original, "Mine").name).toBe("Mine");
  });
});

it("says how many a sheet holds", () => {
  const grid = makeTemplate({ name: "g", page: letter, gen: newGenerator() });
  expect(perSheetText(grid)).toBe("15 per sheet");
  const pack = makeTemplate({ name: "p", page: letter, gen: { ...newGenerator(), arrangement: "pack" } });
  expect(perSheetText(pack)).toBe("packed by outline");
});
