import { describe, expect, it } from "vitest";
import { parseTemplate } from "../templates/templateFile";
import { createProject, type Project } from "./project";
import { ProjectError, parseProject, sanitiseOutline, sanitiseTrace } from "./projectReader";
import { gridTemplate, packTemplate, photo, slot } from "./projectTestKit";

const readTemplate = (raw: unknown) => parseTemplate(raw, { keepId: true });

/** A raw layout on the 2 × 2 grid with photo "img_a", changed by `changes`. */
function rawLayout(changes: Record<string, unknown> = {}): Record<string, unknown> {
  const base = createProject(gridTemplate(), "Raw");
  base.images.img_a = photo("img_a");
  return { ...JSON.parse(JSON.stringify(base)), ...changes };
}

const read = (changes: Record<string, unknown> = {}): Project => parseProject(rawLayout(changes), readTemplate);

describe("parseProject refusals", () => {
  it.each([
    [null, "Not a Varnel project."],
    [[], "Not a Varnel project."],
    ["text", "Not a Varnel project."],
    [{ schema: "varnel.template" }, "This file is not a Varnel project."],
    [{}, "This file is not a Varnel project."],
  ])("%j fails with %s", (raw, message) => {
    expect(() => parseProject(raw, readTemplate)).toThrow(new ProjectError(message));
  });

  it("passes the template reader's error on", () => {
    const failing = () => {
      throw new Error("bad template");
    };
    expect(() => parseProject(rawLayout(), failing)).toThrow("bad template");
  });

  it("reads a template written without its marker, keeping its id", () => {
    const template = { ...gridTemplate() } as Record<string, unknown>;
    delete template.schema;
    const project = read({ template });
    expect(project.template.id).toBe("tpl_grid");
    expect(project.template.slots).toHaveLength(4);
  });
});

describe("parseProject fields", () => {
  it.each<[string, Record<string, unknown>, (p: Project) => unknown, unknown]>([
    ["name cut to 200", { name: "n".repeat(250) }, (p) => p.name.length, 200],
    ["name missing", { name: 5 }, (p) => p.name, "Imported project"],
    ["merge dropped", { merge: { columns: ["a"], rows: [], pattern: "" } }, (p) => p.merge, null],
    ["unknown key dropped", { extra: 1 }, (p) => "extra" in p, false],
    ["productId cut to 64", { productId: "p".repeat(80) }, (p) => p.productId?.length, 64],
    ["empty productId dropped", { productId: "" }, (p) => "productId" in p, false],
    ["createdAt kept", { createdAt: 1234 }, (p) => p.createdAt, 1234],
    ["id kept when text", { id: "prj_keep" }, (p) => p.id, "prj_keep"],
    ["no pages gives one empty page", { pages: "none" }, (p) => p.pages.map((g) => g.contents), [{}]],
    ["dpi 250 reads as 300", { output: { dpi: 250 } }, (p) => p.output.dpi, 300],
    ["dpi 450 kept", { output: { dpi: 450 } }, (p) => p.output.dpi, 450],
    ["jpegQuality 0.3 reads as 0.92", { output: { jpegQuality: 0.3 } }, (p) => p.output.jpegQuality, 0.92],
    ["jpegQuality 1 kept", { output: { jpegQuality: 1 } }, (p) => p.output.jpegQuality, 1],
    ["cutLines defaults to true", { output: { cutLines: "no" } }, (p) => p.output.cutLines, true],
    ["cutAs only spot", { output: { cutAs: "line" } }, (p) => "cutAs" in p.output, false],
    ["spotName trimmed and cut", { output: { spotName: `  ${"c".repeat(70)} ` } }, (p) => p.output.spotName, "c".repeat(60)],
    ["blank spotName dropped", { output: { spotName: "   " } }, (p) => "spotName" in p.output, false],
    ["missing output", { output: undefined }, (p) => p.output, { cutLines: true, dpi: 300, jpegQuality: 0.92 }],
  ])("%s", (_label, changes, pick, expected) => {
    expect(pick(read(changes))).toEqual(expected);
  });

  it("reads the first 2000 of 2500 pages", () => {
    const pages = Array.from({ length: 2500 }, (_, i) => ({ id: `pg_${i}`, contents: {} }));
    const project = read({ pages });
    expect(project.pages).toHaveLength(2000);
    expect(project.pages[1999].id).toBe("pg_1999");
  });

  it("stamps updatedAt with the time of reading", () => {
    const before = Date.now();
    expect(read({ updatedAt: 5 }).updatedAt).toBeGreaterThanOrEqual(before);
  });
});

describe("parseProject images", () => {
  it.each<[string, Record<string, unknown>, Partial<Record<string, unknown>>]>([
    ["bad numbers", { width: 0, height: "x", bytes: "x" }, { width: 1, height: 1, bytes: 0 }],
    ["texts cut", { name: "n".repeat(400), mime: "m".repeat(150) }, { name: "n".repeat(300), mime: "m".repeat(100) }],
    ["texts missing", { name: 1, mime: null }, { name: "image", mime: "image/jpeg" }],
  ])("%s", (_label, fields, expected) => {
    const project = read({ images: { img_a: { ...photo("img_a"), ...fields } } });
    expect(project.images.img_a).toMatchObject({ id: "img_a", ...expected });
  });

  it("takes the id from the key, drops non-objects and keeps __proto__ as a plain key", () => {
    const images = JSON.parse('{"img_b": {"id": "img_other", "addedAt": 0}, "img_c": 3, "__proto__": {"name": "p"}}');
    const project = read({ images });
    expect(Object.keys(project.images)).toEqual(["img_b", "__proto__"]);
    expect(project.images.img_b.id).toBe("img_b");
    expect(project.images.img_b.addedAt).toBeGreaterThan(0);
    expect(Object.getPrototypeOf(project.images)).toBe(Object.prototype);
  });
});

describe("parseProject contents", () => {
  const pageWith = (contents: Record<string, unknown>) => [{ id: "pg_1", contents }];

  it("drops contents of unknown slots and reads an unknown photo as null", () => {
    const project = read({
      pages: pageWith({ s1: { imageId: "img_gone", background: "#fff" }, s9: { imageId: "img_a" }, s2: null }),
    });
    expect(project.pages[0].contents).toEqual({
      s1: { imageId: null, adjust: expect.any(Object), background: "#fff", text: null },
    });
  });

  it("clamps every field and drops the note", () => {
    const raw = {
      imageId: "img_a",
      adjust: { fit: "stretch", zoom: 50, offsetX: "x", rotation: 12, flipH: 1, flipV: true, brightness: 300, contrast: "-20" },
      background: "b".repeat(40),
      text: { text: "t".repeat(6000), style: "bold" },
      note: "order 1",
      size: 5000,
    };
    const content = read({ pages: pageWith({ s1: raw }) }).pages[0].contents.s1;
    expect(content).toEqual({
      imageId: "img_a",
      adjust: { fit: "cover", zoom: 20, offsetX: 0, offsetY: 0, rotation: 12, flipH: false, flipV: true, brightness: 100, contrast: -20, saturation: 0 },
      background: "b".repeat(32),
      text: { text: "t".repeat(5000), style: {} },
      size: 2000,
    });
  });

  it.each<[string, unknown, Partial<Record<string, unknown>>]>([
    ["zoom 0 and neutral colour", { zoom: 0, brightness: 0 }, { zoom: 1, fit: "cover" }],
    ["contain kept", { fit: "contain", zoom: 2 }, { zoom: 2, fit: "contain" }],
  ])("adjust: %s", (_label, adjust, expected) => {
    const content = read({ pages: pageWith({ s1: { adjust } }) }).pages[0].contents.s1;
    expect(content.adjust).toMatchObject(expected);
    expect("brightness" in content.adjust).toBe(false);
  });

  it("on a pack template allows only the page's own slots", () => {
    const raw = rawLayout({
      template: packTemplate(),
      pages: [{ id: 7, slots: [slot("st1", 0, 0)], contents: { st1: { size: 30 }, s1: { size: 30 } } }],
    });
    const project = parseProject(raw, readTemplate);
    expect(project.pages[0].slots?.map((s) => s.id)).toEqual(["st1"]);
    expect(Object.keys(project.pages[0].contents)).toEqual(["st1"]);
    expect(project.pages[0].id).toMatch(/^pg_/);
  });
});

describe("parseProject bin", () => {
  it.each<[unknown, number]>([
    [0, 1],
    [20000, 10000],
    ["3", 3],
    [2.6, 3],
    [-4, 0],
    [undefined, 1],
  ])("quantity %j reads as %d", (quantity, expected) => {
    expect(read({ bin: [{ imageId: "img_a", quantity }] }).bin).toEqual([{ imageId: "img_a", quantity: expected }]);
  });

  it("drops entries naming unknown photos and clamps the size", () => {
    const bin = [{ imageId: "img_gone", quantity: 1 }, { imageId: "img_a", quantity: 2, size: 3000 }, "x"];
    expect(read({ bin }).bin).toEqual([{ imageId: "img_a", quantity: 2, size: 2000 }]);
  });
});

describe("sanitiseOutline", () => {
  const long = "M".repeat(400_001);
  it.each<[unknown, unknown]>([
    [{ d: "M0 0Z", source: "alpha", holes: "M1 1Z", extra: 1 }, { d: "M0 0Z", source: "alpha", holes: "M1 1Z" }],
    [{ d: "M0 0Z", source: "rect", holes: "" }, { d: "M0 0Z", source: "rect" }],
    [{ d: "M0 0Z", source: "background", holes: long }, { d: "M0 0Z", source: "background" }],
    [{ d: "", source: "alpha" }, undefined],
    [{ d: long, source: "alpha" }, undefined],
    [{ d: "M0 0Z", source: "magic" }, undefined],
    ["M0 0Z", undefined],
  ])("%#", (raw, expected) => {
    expect(sanitiseOutline(raw)).toEqual(expected);
  });
});

describe("sanitiseTrace", () => {
  it.each<[unknown, unknown]>([
    [{ background: { x: 1, y: 2, z: 3 }, tolerance: 300 }, { background: { x: 1, y: 2 }, tolerance: 255 }],
    [{ tolerance: -5 }, { tolerance: 0 }],
    [{ background: { x: "1", y: 2 }, tolerance: NaN }, undefined],
    [{ holes: [{ x: 1, y: 1 }, { x: Infinity, y: 0 }, null] }, { holes: [{ x: 1, y: 1 }] }],
    [{ holes: [{ x: "a" }] }, undefined],
    [{ holes: Array.from({ length: 150 }, (_, i) => ({ x: i, y: 0 })) }, { holes: Array.from({ length: 100 }, (_, i) => ({ x: i, y: 0 })) }],
    [[], undefined],
  ])("%#", (raw, expected) => {
    expect(sanitiseTrace(raw)).toEqual(expected);
  });
});
