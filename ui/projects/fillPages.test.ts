import { describe, expect, it } from "vitest";
import { makeTemplate } from "../templates/template";
import { fillNotice, fillPages, fillPagesReport, packIntoPages, repackPages, type FillReport } from "./fillPages";
import { createPage, emptySlotContent, makeSlotContent, type FillItem, type Project } from "./project";
import { fakePacker, gridTemplate, packTemplate, pagesAt, projectOn } from "./projectTestKit";

const photos = (...ids: string[]): FillItem[] => ids.map((imageId) => ({ imageId }));

function gridWith(pages: string[][]): Project {
  const project = projectOn(gridTemplate());
  project.pages = pages.map((ids, p) => {
    const page = { id: `pg_${p}`, contents: {} as Project["pages"][number]["contents"] };
    ids.forEach((id, i) => {
      if (id) page.contents[`s${i + 1}`] = makeSlotContent({ imageId: id });
    });
    return page;
  });
  return project;
}

describe("fillPages on slot templates", () => {
  it.each<[string, string[][], FillItem[], { startPage?: number; trimEmptyPages?: boolean }, number, string[][]]>([
    ["fills empty slots in fill order", [["a", "", "c", ""]], photos("x", "y"), {}, 1, [["s1:a", "s3:c", "s2:x", "s4:y"]]],
    [
      "appends pages when every slot is full",
      [["a", "b", "c", "d"]],
      photos("x", "y"),
      {},
      1,
      [["s1:a", "s2:b", "s3:c", "s4:d"], ["s1:x", "s2:y"]],
    ],
    ["never touches pages before the start", [[], [], []], photos("x"), { startPage: 2 }, 1, [[], [], ["s1:x"]]],
    ["clamps the start to the page count", [[]], photos("x"), { startPage: 9 }, 1, [[], ["s1:x"]]],
    ["trims empty pages at the end on request", [[], [], []], photos("x"), { trimEmptyPages: true }, 1, [["s1:x"]]],
    ["counts every page that received an item", [["a", "b", "c", ""]], photos("x", "y", "z"), {}, 2, [["s1:a", "s2:b", "s3:c", "s4:x"], ["s1:y", "s2:z"]]],
  ])("empty mode %s", (_, pages, items, options, used, expected) => {
    const project = gridWith(pages);
    expect(fillPages(project, items, { mode: "empty", ...options })).toBe(used);
    expect(pagesAt(project)).toEqual(expected);
  });

  it("replace mode starts over on the old pages, keeping their ids and dropping the rest", () => {
    const project = gridWith([["a", "b"], ["c"], ["d"]]);
    expect(fillPages(project, photos("v", "w", "x", "y", "z"), { mode: "replace" })).toBe(2);
    expect(pagesAt(project)).toEqual([["s1:v", "s2:w", "s3:x", "s4:y"], ["s1:z"]]);
    expect(project.pages.map((p) => p.id)).toEqual(["pg_0", "pg_1"]);
  });

  it("replace mode with no items leaves one emptied page with its id", () => {
    const project = gridWith([["a"], ["b"]]);
    expect(fillPages(project, [], { mode: "replace", trimEmptyPages: true })).toBe(1);
    expect(project.pages).toEqual([{ id: "pg_0", contents: {} }]);
  });

  it.each(["empty", "replace"] as const)("%s mode keeps the style a slot's blank text had", (mode) => {
    const project = gridWith([[]]);
    project.pages[0].contents.s1 = { ...emptySlotContent(), text: { text: "  ", style: { bold: true, fontSize: 20 } } };
    fillPages(project, [{ text: "Ada Lovelace" }], { mode });
    expect(project.pages[0].contents.s1.text).toEqual({ text: "Ada Lovelace", style: { bold: true, fontSize: 20 } });
  });

  it("changes nothing on a template without slots and reports every item as not placed", () => {
    const project = projectOn(makeTemplate({ name: "Blank", page: { width: 100, height: 100 }, slots: [] }));
    const before = structuredClone(project);
    expect(fillPagesReport(project, photos("a", "b"))).toEqual({ pages: 0, placed: 0, unplaced: 2, withoutPhoto: 0 });
    expect(project).toEqual(before);
  });
});

describe("fillPages on pack templates", () => {
  it("reports text items as not placed instead of counting them", () => {
    const project = projectOn(packTemplate(), ["img_a"]);
    const items: FillItem[] = [{ text: "Name one" }, { text: "Name two" }, { imageId: "img_a" }];
    const report = fillPagesReport(project, items, { mode: "replace", packer: fakePacker(4) });
    expect(report).toEqual({ pages: 1, placed: 1, unplaced: 2, withoutPhoto: 2 });
    expect(pagesAt(project)).toEqual([["st1:img_a"]]);
  });

  it("leaves the sheets as they were when no item has a photo", () => {
    const project = projectOn(packTemplate());
    const before = structuredClone(project.pages);
    const report = fillPagesReport(project, [{ text: "A" }, { text: "B" }]);
    expect(report).toEqual({ pages: 1, placed: 0, unplaced: 2, withoutPhoto: 2 });
    expect(project.pages).toEqual(before);
  });

  it("packs from the start page around the stickers already there, and from page 0 when replacing", () => {
    const project = projectOn(packTemplate(), ["img_a", "img_b"]);
    const packer = fakePacker(2);
    expect(fillPages(project, photos("img_a", "img_a", "img_a"), { packer })).toBe(2);
    expect(pagesAt(project)).toEqual([["st1:img_a", "st2:img_a"], ["st3:img_a"]]);
    const firstId = project.pages[0].id;
    expect(fillPages(project, photos("img_b", "img_b"), { startPage: 1, packer })).toBe(2);
    expect(pagesAt(project)).toEqual([["st1:img_a", "st2:img_a"], ["st3:img_a", "st1:img_b"], ["st2:img_b"]]);
    expect(fillPages(project, photos("img_b"), { mode: "replace", startPage: 1, packer })).toBe(1);
    expect(pagesAt(project)).toEqual([["st1:img_b"]]);
    expect(project.pages[0].id).toBe(firstId);
  });

  it("packs by outline when no packer is given", () => {
    const project = projectOn(packTemplate(), ["img_a", "img_b"]);
    expect(fillPagesReport(project, photos("img_a", "img_b", "img_a"))).toMatchObject({ pages: 1, placed: 3, unplaced: 0 });
    expect(project.pages).toHaveLength(1);
    const slots = project.pages[0].slots!;
    expect(slots).toHaveLength(3);
    expect(new Set(slots.map((s) => s.id)).size).toBe(3);
    expect(Object.values(project.pages[0].contents).map((c) => c.imageId).sort()).toEqual(["img_a", "img_a", "img_b"]);
  });
});

describe("packIntoPages", () => {
  it("counts contents with an unknown or no photo and those that fit nowhere, making no sheet for them", () => {
    const project = projectOn(packTemplate(), ["img_a"]);
    const contents = [
      makeSlotContent({ imageId: "img_gone" }),
      makeSlotContent({ background: "#ff0000" }),
      makeSlotContent({ imageId: "img_a", size: 500 }),
    ];
    expect(packIntoPages(project, 0, contents, false, fakePacker(4))).toBe(3);
    expect(project.pages).toHaveLength(1);
    expect(project.pages[0]).toMatchObject({ contents: {}, slots: [] });
  });

  it("leaves pages before the first one alone and lends the old ids by position", () => {
    const project = projectOn(packTemplate(), ["img_a"]);
    project.pages = [{ ...createPage(), id: "pg_keep", slots: [] }, { ...createPage(), id: "pg_1" }, { ...createPage(), id: "pg_2" }];
    const contents = [1, 2, 3].map(() => makeSlotContent({ imageId: "img_a" }));
    expect(packIntoPages(project, 1, contents, false, fakePacker(2))).toBe(0);
    expect(project.pages.map((p) => p.id)).toEqual(["pg_keep", "pg_1", "pg_2"]);
    packIntoPages(project, 1, contents.slice(0, 1), false, fakePacker(2));
    expect(project.pages.map((p) => p.id)).toEqual(["pg_keep", "pg_1"]);
  });
});

describe("repackPages", () => {
  function threeSheets(): Project {
    const project = projectOn(packTemplate(), ["img_a", "img_b", "img_c"]);
    const packer = fakePacker(1);
    fillPages(project, photos("img_a", "img_b", "img_c"), { mode: "replace", packer });
    project.pages.forEach((page, i) => (page.id = `pg_${i}`));
    return project;
  }

  it("re-packs the chosen pages from the first of them and moves the others after the new sheets", () => {
    const project = threeSheets();
    expect(repackPages(project, [2, 0], fakePacker(2))).toBe(0);
    expect(project.pages.map((p) => p.id)).toEqual(["pg_0", "pg_1"]);
    expect(pagesAt(project)).toEqual([["st1:img_a", "st2:img_c"], ["st2:img_b"]]);
  });

  it("gives new ids to sheets beyond the kept ones", () => {
    const project = threeSheets();
    const page = project.pages[1];
    page.slots!.push({ ...page.slots![0], id: "extra" });
    page.contents.extra = makeSlotContent({ imageId: "img_a" });
    repackPages(project, [1], fakePacker(1));
    const ids = project.pages.map((p) => p.id);
    expect([ids[0], ids[1], ids[3]]).toEqual(["pg_0", "pg_1", "pg_2"]);
    expect(ids[2]).toMatch(/^pg_[a-z0-9]{9}$/);
  });

  it.each<[string, number[] | undefined, boolean]>([
    ["an empty set", [], true],
    ["indices out of range", [7, -1], true],
  ])("does nothing for %s", (_, indices) => {
    const project = threeSheets();
    const before = structuredClone(project);
    repackPages(project, indices, fakePacker(5));
    expect(project).toEqual(before);
  });

  it("does nothing on slot templates", () => {
    const project = gridWith([["a"]]);
    const before = structuredClone(project);
    repackPages(project);
    expect(project).toEqual(before);
  });
});

describe("fillNotice", () => {
  const report = (placed: number, unplaced = 0, withoutPhoto = 0): FillReport => ({ pages: 1, placed, unplaced, withoutPhoto });
  it.each<[FillReport, string, ReturnType<typeof fillNotice>]>([
    [report(3), "item", { kind: "success", title: "Placed 3 items" }],
    [report(1), "text item", { kind: "success", title: "Placed 1 text item" }],
    [
      report(0, 2, 2),
      "text item",
      { kind: "warning", title: "Placed 0 text items", notPlaced: "2 text items not placed: stickers packed by outline need a photo." },
    ],
    [
      report(4, 3, 1),
      "item",
      {
        kind: "warning",
        title: "Placed 4 items",
        notPlaced: "1 item not placed: stickers packed by outline need a photo. 2 items not placed: no room on the sheets.",
      },
    ],
  ])("%o as %s", (value, noun, expected) => {
    expect(fillNotice(value, noun)).toEqual(expected);
  });
});
