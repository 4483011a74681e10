import { describe, expect, it } from "vitest";
import type { OutlineProject } from "../templates/traceTypes";
import {
  createProject,
  defaultContentAdjust,
  dropTrailingEmptyPages,
  emptySlotContent,
  expandBin,
  isContentEmpty,
  makeSlotContent,
  pageFromSheet,
  placedItems,
  styleOnlyContent,
  type FillItem,
  type SlotContent,
} from "./project";
import { gridTemplate, packTemplate, projectOn, slot } from "./projectTestKit";

function content(changes: Partial<SlotContent> = {}): SlotContent {
  return { ...emptySlotContent(), ...changes };
}

const cropped = content({
  imageId: "img_a",
  adjust: { ...defaultContentAdjust, zoom: 2, offsetX: 0.3, rotation: 90 },
  background: "#ff0000",
  text: { text: "Hi", style: { bold: true } },
  note: "order 7",
  size: 40,
});

describe("makeSlotContent", () => {
  it.each<[string, FillItem, Partial<SlotContent>]>([
    ["a null photo clears it and resets the crop", { imageId: null }, { imageId: null, adjust: { ...defaultContentAdjust } }],
    ["a new photo resets the crop", { imageId: "img_b" }, { imageId: "img_b", adjust: { ...defaultContentAdjust } }],
    ["an adjustment lies over the defaults", { adjust: { fit: "contain", zoom: 3 } }, { adjust: { ...defaultContentAdjust, fit: "contain", zoom: 3 } }],
    ["new text keeps the old style", { text: "Bye" }, { text: { text: "Bye", style: { bold: true } } }],
    ["empty text removes the text", { text: "" }, { text: null }],
    ["null text removes the text", { text: null }, { text: null }],
    ["a null background clears it", { background: null }, { background: null }],
    ["an empty note removes it", { note: "" }, { note: undefined }],
    ["a zero size removes it", { size: 0 }, { size: undefined }],
    ["a new note and size are set", { note: "B-2", size: 25 }, { note: "B-2", size: 25 }],
  ])("%s", (_, item, expected) => {
    const made = makeSlotContent(item, cropped);
    const want = { ...cropped, ...expected };
    for (const key of Object.keys(want) as (keyof SlotContent)[]) if (want[key] === undefined) delete want[key];
    expect(made).toEqual(want);
  });

  it("never changes the base and starts from an empty content without one", () => {
    const before = structuredClone(cropped);
    const made = makeSlotContent({ adjust: { zoom: 5 }, text: "x" }, cropped);
    made.text!.style.italic = true;
    expect(cropped).toEqual(before);
    expect(makeSlotContent({ text: "Hello" })).toEqual(content({ text: { text: "Hello", style: {} } }));
  });
});

describe("isContentEmpty", () => {
  it.each<[string, SlotContent | undefined, boolean]>([
    ["a missing content", undefined, true],
    ["a new content", emptySlotContent(), true],
    ["blank text with a style", content({ text: { text: " \n\t", style: { bold: true } } }), true],
    ["a photo", content({ imageId: "img_a" }), false],
    ["a background", content({ background: "#000000" }), false],
    ["text", content({ text: { text: " a ", style: {} } }), false],
  ])("%s: %s", (_, value, empty) => {
    expect(isContentEmpty(value)).toBe(empty);
  });
});

describe("styleOnlyContent", () => {
  it("keeps only a non-empty text style", () => {
    expect(styleOnlyContent(cropped)).toEqual(content({ text: { text: "", style: { bold: true } } }));
    expect(styleOnlyContent(content({ text: { text: "a", style: {} } }))).toBeUndefined();
    expect(styleOnlyContent(undefined)).toBeUndefined();
  });
});

describe("createProject", () => {
  it("names the layout after its template and holds its own copy of it", () => {
    const template = gridTemplate();
    const project = createProject(template);
    expect(project).toMatchObject({ schema: "varnel.project", version: 1, name: "Grid layout", bin: [], images: {}, merge: null });
    expect(project.id).toMatch(/^prj_[a-z0-9]{9}$/);
    expect(project.pages).toHaveLength(1);
    expect(project.pages[0].id).toMatch(/^pg_[a-z0-9]{9}$/);
    expect(project.template).toEqual(template);
    expect(project.template).not.toBe(template);
    expect(project.output).toEqual({ cutLines: true, dpi: 300, jpegQuality: 0.92 });
    expect(project.createdAt).toBe(project.updatedAt);
  });

  it("turns cut lines off for a template that cuts nothing and takes a given name", () => {
    const template = gridTemplate();
    template.cut.style = "none";
    const project = createProject(template, "Mine");
    expect(project.name).toBe("Mine");
    expect(project.output.cutLines).toBe(false);
  });

  it("fits the tracer's view of a layout", () => {
    const view: OutlineProject = createProject(gridTemplate());
    expect(view.pages).toHaveLength(1);
  });
});

describe("expandBin", () => {
  it("repeats each known photo as often as wanted, in bin order, with its size", () => {
    const project = projectOn(gridTemplate(), ["img_a", "img_b"]);
    project.bin = [
      { imageId: "img_b", quantity: 2, size: 30 },
      { imageId: "img_gone", quantity: 3 },
      { imageId: "img_a", quantity: -4 },
      { imageId: "img_a", quantity: 1 },
    ];
    expect(expandBin(project)).toEqual([{ imageId: "img_b", size: 30 }, { imageId: "img_b", size: 30 }, { imageId: "img_a" }]);
  });
});

describe("pages", () => {
  it("drops empty pages at the end but always keeps one", () => {
    const project = projectOn(gridTemplate());
    const first = project.pages[0];
    project.pages.push({ id: "pg_2", contents: { s1: content({ imageId: "img_a" }) } }, { id: "pg_3", contents: { s1: emptySlotContent() } });
    dropTrailingEmptyPages(project);
    expect(project.pages.map((p) => p.id)).toEqual([first.id, "pg_2"]);
    project.pages = [first];
    dropTrailingEmptyPages(project);
    expect(project.pages).toEqual([first]);
  });

  it("lists a page's filled slots in the page's own order and makes pages from packed sheets", () => {
    const pack = packTemplate();
    const own = [slot("st_b", 0, 0), slot("st_a", 50, 0), slot("st_c", 0, 50)];
    const a = content({ imageId: "img_a" });
    const page = { id: "pg_1", contents: { st_a: a, st_b: content({ background: "#fff" }), st_c: emptySlotContent(), stray: a }, slots: own };
    const placed = placedItems(pack, page);
    expect(placed.map((p) => p.slot.id)).toEqual(["st_b", "st_a"]);
    expect(pageFromSheet(placed, "pg_x")).toEqual({ id: "pg_x", contents: { st_b: page.contents.st_b, st_a: a }, slots: [own[0], own[1]] });
    expect(pageFromSheet([]).id).toMatch(/^pg_/);
  });
});
