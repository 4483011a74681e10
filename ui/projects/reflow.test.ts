import { describe, expect, it } from "vitest";
import { makeTemplate, type Template } from "../templates/template";
import { fillPages } from "./fillPages";
import { defaultContentAdjust, makeSlotContent, type Project } from "./project";
import { fakePacker, gridTemplate, packTemplate, pagesAt, photo, projectOn, slot } from "./projectTestKit";
import { applyTemplateToProject, packSignature, reflowProject } from "./reflow";

const crop = { ...defaultContentAdjust, zoom: 2, offsetX: 0.25, offsetY: -0.1, rotation: 90, fit: "contain" as const, brightness: 10 };
const reset = { ...crop, zoom: 1, offsetX: 0, offsetY: 0 };

/** A grid layout whose slots hold the given photos, each with the crop above. */
function gridLayout(pages: Record<string, string>[]): Project {
  const project = projectOn(gridTemplate());
  project.pages = pages.map((contents, i) => ({
    id: `pg_${i}`,
    contents: Object.fromEntries(Object.entries(contents).map(([id, image]) => [id, makeSlotContent({ imageId: image, adjust: crop })])),
  }));
  return project;
}

function rowTemplate(ids: string[], changes: Partial<Template> = {}): Template {
  return { ...makeTemplate({ name: "Row", page: { width: 300, height: 50 }, slots: ids.map((id, i) => slot(id, i * 50, 0)) }), ...changes };
}

describe("reflowProject", () => {
  it("moves every content in page and fill order onto the new slots, crops reset", () => {
    const project = gridLayout([{ s3: "c", s1: "a", s2: "" }, { s4: "d" }]);
    project.output.cutLines = false;
    const target = rowTemplate(["r2", "r1"]);
    expect(reflowProject(project, target)).toBe(0);
    expect(pagesAt(project)).toEqual([["r2:a", "r1:c"], ["r2:d"]]);
    expect(project.pages[0].contents.r2.adjust).toEqual(reset);
    expect(project.template).toEqual(target);
    expect(project.template).not.toBe(target);
    expect(project.output.cutLines).toBe(true);
  });

  it("leaves one empty page on a template without slots", () => {
    const project = gridLayout([{ s1: "a" }]);
    const blank = makeTemplate({ name: "Blank", page: { width: 10, height: 10 }, slots: [], cut: { style: "none" } });
    expect(reflowProject(project, blank)).toBe(1);
    expect(pagesAt(project)).toEqual([[]]);
    expect(project.output.cutLines).toBe(false);
  });

  it("packs onto a pack template from page 0", () => {
    const project = gridLayout([{ s1: "img_a", s2: "img_b" }, { s1: "img_gone" }]);
    project.images = { img_a: photo("img_a"), img_b: photo("img_b") };
    expect(reflowProject(project, packTemplate(), fakePacker(5))).toBe(1);
    expect(pagesAt(project)).toEqual([["st1:img_a", "st2:img_b"]]);
    expect(project.pages[0].contents.st1.adjust).toEqual(reset);
  });
});

describe("applyTemplateToProject on slot templates", () => {
  it("keeps contents on their slots and their crop unless the slot's size or shape changed", () => {
    const project = gridLayout([{ s1: "a", s2: "b", s3: "c" }]);
    const edited = gridTemplate();
    edited.slots.find((s) => s.id === "s2")!.w = 45;
    edited.slots.find((s) => s.id === "s3")!.shape = { kind: "circle" };
    edited.slots.find((s) => s.id === "s1")!.x = 5;
    expect(applyTemplateToProject(project, edited)).toBe(0);
    const { contents } = project.pages[0];
    expect(contents.s1.adjust).toEqual(crop);
    expect(contents.s2.adjust).toEqual(reset);
    expect(contents.s3.adjust).toEqual(reset);
    expect(project.template).toEqual(edited);
  });

  it("moves the photos of deleted slots to the first empty slots, adding a page when all are full", () => {
    const project = gridLayout([{ s1: "a", s2: "b", s3: "c", s4: "d" }, { s1: "e", s2: "f", s3: "g" }]);
    project.pages[1].contents.s4 = makeSlotContent({ text: "  " });
    const edited = gridTemplate();
    edited.slots = edited.slots.filter((s) => s.id !== "s2");
    expect(applyTemplateToProject(project, edited)).toBe(0);
    expect(pagesAt(project)).toEqual([["s1:a", "s3:c", "s4:d"], ["s1:e", "s3:g", "s4:b"], ["s1:f"]]);
    expect(project.pages[1].contents.s4.adjust).toEqual(reset);
  });

  it("drops the orphans when no slot is left and never changes the output", () => {
    const project = gridLayout([{ s1: "a" }]);
    const output = structuredClone(project.output);
    const blank = { ...gridTemplate(), slots: [], cut: { ...gridTemplate().cut, style: "none" as const } };
    expect(applyTemplateToProject(project, blank)).toBe(1);
    expect(pagesAt(project)).toEqual([[]]);
    expect(project.output).toEqual(output);
  });
});

describe("applyTemplateToProject on pack templates", () => {
  function packedLayout(): Project {
    const project = projectOn(packTemplate(), ["img_a", "img_b"]);
    fillPages(project, [{ imageId: "img_a", adjust: crop }, { imageId: "img_b" }], { packer: fakePacker(1) });
    return project;
  }

  it.each<[string, (t: Template) => void]>([
    ["its name", (t) => (t.name = "Renamed")],
    ["its cut colour", (t) => (t.cut.color = "#ff00ff")],
  ])("keeps every sheet when only %s changed", (_, edit) => {
    const project = packedLayout();
    const pages = structuredClone(project.pages);
    const edited = structuredClone(project.template);
    edit(edited);
    expect(applyTemplateToProject(project, edited)).toBe(0);
    expect(project.pages).toEqual(pages);
    expect(project.template).toEqual(edited);
  });

  it.each<[string, (t: Template) => void]>([
    ["its gap", (t) => (t.generator!.gapX = 9)],
    ["its item size", (t) => (t.generator!.itemW = 12)],
  ])("packs again when %s changed", (_, edit) => {
    const project = packedLayout();
    const edited = structuredClone(project.template);
    edit(edited);
    expect(applyTemplateToProject(project, edited, fakePacker(2))).toBe(0);
    expect(pagesAt(project)).toEqual([["st1:img_a", "st2:img_b"]]);
    expect(project.pages[0].contents.st1.adjust).toEqual(reset);
  });
});

describe("packSignature", () => {
  it("ignores key order and fields that do not change packing, and tells the others apart", () => {
    const template = packTemplate();
    const reordered = { ...template, generator: Object.fromEntries(Object.entries(template.generator!).reverse()) } as Template;
    expect(packSignature(reordered)).toBe(packSignature(template));
    expect(packSignature({ ...template, registration: { kind: "silhouette", inset: 10, length: 20, thickness: 0.5 } })).not.toBe(
      packSignature(template),
    );
    expect(packSignature({ ...template, generator: { ...template.generator!, turn: "quarter" } })).toBe(packSignature(template));
    expect(packSignature({ ...template, generator: { ...template.generator!, turn: "none" } })).not.toBe(packSignature(template));
  });
});
