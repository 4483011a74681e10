import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project } from "./project";

// An in-memory key-value store that keeps values as JSON text, as the real one does.
const saved = new Map<string, string>();
const assets = new Map<string, Blob>();
const platform = {
  readJson: vi.fn(async (key: string) => (saved.has(key) ? JSON.parse(saved.get(key)!) : null)),
  writeJson: vi.fn(async (key: string, value: unknown) => void saved.set(key, JSON.stringify(value))),
  deleteJson: vi.fn(async (key: string) => void saved.delete(key)),
  putAsset: vi.fn(async (id: string, data: Blob) => void assets.set(id, data)),
  getAsset: vi.fn(async (id: string) => assets.get(id) ?? null),
};
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));
// Sheets of three stickers each, so pack layouts are easy to follow.
vi.mock("./stickerPacking", async () => ({ defaultStickerPacker: (await import("./projectTestKit")).fakePacker(3) }));

const { useAppStore } = await import("../app/store");
const { flushOnPageHide } = await import("../app/debouncedWrite");
const { useTemplateStore } = await import("../templates/userTemplates");
const { makeSlotContent, createProject } = await import("./project");
const { everyFieldLayout, gridTemplate, packTemplate, pagesAt, projectOn, uniquePhoto } = await import("./projectTestKit");
const { flushProjectAutosave, useProjectStore } = await import("./projectStore");
const { openProjectFile, readProjectPackage, writeProjectPackage } = await import("./projectPackage");

const appInitial = useAppStore.getState();
const storeInitial = useProjectStore.getState();
const store = () => useProjectStore.getState();
const open = () => store().project!;
const toasts = () => useAppStore.getState().toasts.map((t) => [t.kind, t.title, t.message]);
const stored = (key: string) => (saved.has(key) ? JSON.parse(saved.get(key)!) : undefined);
const writtenKeys = () => platform.writeJson.mock.calls.map(([key]) => key);

/** A grid layout with photos a, b and c, opened in the store. */
function openGrid(id = "prj_grid"): Project {
  const project = { ...projectOn(gridTemplate(), ["img_a", "img_b", "img_c"]), id };
  project.bin = ["img_a", "img_b", "img_c"].map((imageId) => ({ imageId, quantity: 1 }));
  store().openProject(project);
  return open();
}

/** Test time starts here (zip entries cannot be dated before 1980). */
const T0 = Date.UTC(2026, 0, 1);

/** A change without a key: one undo step each. */
const step = (n: number) => store().mutate((draft) => void (draft.name = `step ${n}`));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  saved.clear();
  platform.writeJson.mockClear();
  useAppStore.setState({ ...appInitial, settings: { ...appInitial.settings }, toasts: [] }, true);
  useTemplateStore.setState({ user: [] });
  useProjectStore.setState({ ...storeInitial }, true);
});
afterEach(async () => {
  await flushProjectAutosave();
  vi.useRealTimers();
});

describe("mutate", () => {
  it("replaces the frozen layout, stamps the time and records one step", () => {
    const before = openGrid();
    vi.setSystemTime(T0 + 5000);
    store().mutate((draft) => {
      draft.pages[0].contents.s1 = makeSlotContent({ imageId: "img_a" });
    });
    expect(open()).not.toBe(before);
    expect(Object.isFrozen(open().pages[0].contents.s1)).toBe(true);
    expect([open().updatedAt, store().dirty, store().past]).toEqual([T0 + 5000, true, [before]]);
    expect(before.pages[0].contents).toEqual({});
  });

  it("does nothing for a change that changes nothing, or without a layout", () => {
    const before = openGrid();
    store().mutate((draft) => void (draft.name = before.name));
    expect([open(), store().past, store().dirty]).toEqual([before, [], false]);
    store().closeProject();
    store().mutate((draft) => void (draft.name = "x"));
    expect(store().project).toBeNull();
  });

  it("keeps the redo list and adds no step for a change without history", () => {
    openGrid();
    step(1);
    store().undo();
    store().mutate((draft) => void (draft.images.img_a.outline = { d: "M0 0L1 0L1 1Z", source: "alpha" }), { history: false });
    expect([store().past.length, store().future.length]).toEqual([0, 1]);
    expect(open().images.img_a.outline?.source).toBe("alpha");
  });
});

describe("undo and redo", () => {
  it("keeps the last 120 of 130 steps; undoing past them does nothing", () => {
    openGrid();
    for (let n = 1; n <= 130; n++) step(n);
    expect(store().past).toHaveLength(120);
    for (let n = 0; n < 121; n++) store().undo();
    expect([open().name, store().past.length, store().future.length]).toEqual(["step 10", 0, 120]);
    store().redo();
    expect(open().name).toBe("step 11");
  });

  it("undoes and redoes a change, keeping the sheet within the restored layout", () => {
    const start = openGrid();
    store().addPage();
    expect(store().page).toBe(1);
    store().undo();
    expect([open().pages.length, store().page, store().dirty]).toEqual([1, 0, true]);
    expect(open().pages).toEqual(start.pages);
    store().redo();
    expect([open().pages.length, store().future.length]).toEqual([2, 0]);
  });

  it.each<[string, [number, string][], number]>([
    ["two edits 600 ms apart are one step", [[0, "qty-img_a"], [600, "qty-img_a"]], 1],
    ["a third 1500 ms after the second is another", [[0, "qty-img_a"], [600, "qty-img_a"], [2100, "qty-img_a"]], 2],
    ["an edit of another photo in between starts a new step", [[0, "qty-img_a"], [300, "qty-img_b"], [600, "qty-img_a"]], 3],
    ["a run joins as long as each edit is within 1000 ms of the last", [[0, "qty-img_a"], [900, "qty-img_a"], [1800, "qty-img_a"]], 1],
  ])("%s", (_name, edits, steps) => {
    openGrid();
    let quantity = 1;
    for (const [at, key] of edits) {
      vi.setSystemTime(T0 + at);
      store().setQuantity(key.slice(4), ++quantity);
    }
    expect(store().past).toHaveLength(steps);
  });

  it("ends a run of same-key edits at an undo", () => {
    openGrid();
    store().setQuantity("img_a", 2);
    store().setQuantity("img_a", 3);
    store().undo();
    store().setQuantity("img_a", 4);
    expect(store().past).toHaveLength(1);
    store().undo();
    expect(open().bin[0].quantity).toBe(1);
  });
});

describe("autosave", () => {
  it("writes once, 1200 ms after the last of ten quick edits, the layout and then the index", async () => {
    openGrid();
    for (let n = 0; n < 10; n++) {
      step(n);
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(1099);
    expect(platform.writeJson).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(writtenKeys()).toEqual(["project-prj_grid", "projects-index"]);
    expect(stored("project-prj_grid")).toEqual(open());
    expect([store().dirty, store().savedAt]).toEqual([false, Date.now()]);
  });

  it("indexes filled contents and up to four preview photos, placed ones first", async () => {
    const project = { ...projectOn(gridTemplate(), ["img_a", "img_b", "img_c", "img_d", "img_e"]), id: "prj_x", name: "Cats" };
    project.pages = [
      { id: "pg_1", contents: { s2: makeSlotContent({ imageId: "img_c" }), s1: makeSlotContent({ text: "hi" }), s3: makeSlotContent({}) } },
      { id: "pg_2", contents: { s1: makeSlotContent({ imageId: "img_c" }), s4: makeSlotContent({ imageId: "img_a" }) } },
    ];
    project.bin = ["img_b", "img_a", "img_d", "img_e"].map((imageId) => ({ imageId, quantity: 1 }));
    store().openProject(project);
    step(1);
    await vi.advanceTimersByTimeAsync(1200);
    expect(stored("projects-index")).toEqual([
      {
        id: "prj_x",
        name: "step 1",
        templateId: "tpl_grid",
        templateName: "Grid",
        pages: 2,
        filled: 4,
        slotsPerPage: 4,
        updatedAt: Date.now() - 1200,
        previewImages: ["img_c", "img_a", "img_b", "img_d"],
      },
    ]);
  });

  it("keeps at most 200 entries, the saved layout first", async () => {
    const old = Array.from({ length: 200 }, (_, i) => ({ id: `prj_${i}`, updatedAt: 500_000 - i }));
    saved.set("projects-index", JSON.stringify([...old].reverse()));
    await store().loadIndex();
    expect(store().index.slice(0, 2).map((e) => e.id)).toEqual(["prj_0", "prj_1"]);
    openGrid("prj_150");
    step(1);
    await vi.advanceTimersByTimeAsync(1200);
    const index = stored("projects-index") as { id: string }[];
    expect([index.length, index[0].id, index.filter((e) => e.id === "prj_150").length]).toEqual([200, "prj_150", 1]);
    openGrid("prj_new");
    step(2);
    await vi.advanceTimersByTimeAsync(1200);
    const after = stored("projects-index") as { id: string }[];
    expect([after.length, after[0].id, after.at(-1)!.id]).toEqual([200, "prj_new", "prj_198"]);
  });

  it("reports a failed layout write and leaves the layout unsaved; the next change tries again", async () => {
    openGrid();
    platform.writeJson.mockRejectedValueOnce(new Error("No space left on device"));
    step(1);
    await vi.advanceTimersByTimeAsync(1200);
    expect(toasts()).toEqual([["error", "Autosave failed", "No space left on device"]]);
    expect([store().dirty, store().index, stored("project-prj_grid")]).toEqual([true, [], undefined]);
    step(2);
    await vi.advanceTimersByTimeAsync(1200);
    expect([store().dirty, stored("project-prj_grid").name]).toEqual([false, "step 2"]);
  });

  it("counts the layout saved when only the index write fails", async () => {
    openGrid();
    platform.writeJson.mockImplementationOnce(async (key: string, value: unknown) => void saved.set(key, JSON.stringify(value)));
    platform.writeJson.mockRejectedValueOnce("disk gone");
    step(1);
    await vi.advanceTimersByTimeAsync(1200);
    expect(toasts()).toEqual([["error", "Autosave failed", "disk gone"]]);
    expect([store().dirty, store().index.map((e) => e.id)]).toEqual([false, ["prj_grid"]]);
  });

  it("reads the stored index before its first save, so no saved layout drops out of it", async () => {
    saved.set("projects-index", JSON.stringify([{ id: "prj_old", updatedAt: 5 }]));
    vi.resetModules();
    const fresh = (await import("./projectStore")).useProjectStore;
    fresh.getState().openProject({ ...createProject(gridTemplate()), id: "prj_new" });
    fresh.getState().rename("New");
    await vi.advanceTimersByTimeAsync(1200);
    expect((stored("projects-index") as { id: string }[]).map((e) => e.id)).toEqual(["prj_new", "prj_old"]);
  });

  it("writes nothing when no layout is open as the timer fires", async () => {
    openGrid();
    step(1);
    useProjectStore.setState({ project: null });
    await vi.advanceTimersByTimeAsync(1200);
    expect(platform.writeJson).not.toHaveBeenCalled();
  });
});

describe("edits of the last moments are saved before the layout goes", () => {
  const other = () => ({ ...createProject(gridTemplate()), id: "prj_other" });
  const hidden = (event: "visibilitychange" | "pagehide") => {
    const win = new EventTarget();
    const doc = Object.assign(new EventTarget(), { visibilityState: event === "pagehide" ? "visible" : "hidden" });
    const stop = flushOnPageHide(win, doc, flushProjectAutosave);
    (event === "pagehide" ? win : doc).dispatchEvent(new Event(event));
    stop();
  };

  it.each<[string, () => unknown]>([
    ["another layout opens", () => store().openProject(other())],
    ["a new layout starts", () => store().newProject(gridTemplate())],
    ["a saved layout opens", () => store().openSaved("prj_other")],
    ["the layout closes", () => store().closeProject()],
    ["the page is hidden", () => hidden("visibilitychange")],
    ["the page is unloaded (the program quits)", () => hidden("pagehide")],
  ])("when %s", async (_when, leave) => {
    saved.set("project-prj_other", JSON.stringify(other()));
    openGrid();
    step(1);
    await vi.advanceTimersByTimeAsync(500);
    await leave();
    await vi.advanceTimersByTimeAsync(0);
    expect(stored("project-prj_grid")?.name).toBe("step 1");
    expect(stored("projects-index")?.[0]).toMatchObject({ id: "prj_grid", name: "step 1" });
    // The one pending save was the old layout's; none is left over for it.
    platform.writeJson.mockClear();
    await vi.advanceTimersByTimeAsync(2000);
    expect(writtenKeys().filter((key) => key === "project-prj_grid")).toEqual([]);
  });

  it("the open layout opened again from its saved copy keeps its latest edit", async () => {
    openGrid();
    step(1);
    await vi.advanceTimersByTimeAsync(1200);
    step(2);
    await store().openSaved("prj_grid");
    expect(open().name).toBe("step 2");
  });

  it("a layout that opens does not take over the old one's state", async () => {
    openGrid();
    step(1);
    store().openProject(other());
    await vi.advanceTimersByTimeAsync(0);
    expect([open().id, store().dirty, store().savedAt]).toEqual(["prj_other", false, 0]);
  });
});

describe("saved layouts", () => {
  it("reads the index newest first, and none when missing", async () => {
    await store().loadIndex();
    expect(store().index).toEqual([]);
    saved.set("projects-index", JSON.stringify([{ id: "a", updatedAt: 1 }, { id: "b", updatedAt: 3 }, { id: "c", updatedAt: 2 }]));
    await store().loadIndex();
    expect(store().index.map((e) => e.id)).toEqual(["b", "c", "a"]);
  });

  it("reports a missing layout and drops it from the list in memory only", async () => {
    saved.set("projects-index", JSON.stringify([{ id: "gone", updatedAt: 1 }]));
    await store().loadIndex();
    await store().openSaved("gone");
    expect(toasts()).toEqual([["error", "Project not found", "It may have been deleted."]]);
    expect([store().index, stored("projects-index")]).toEqual([[], [{ id: "gone", updatedAt: 1 }]]);
  });

  it("deletes a saved layout, closing it when open, without its pending save writing it back", async () => {
    openGrid();
    await vi.advanceTimersByTimeAsync(0);
    step(1);
    await vi.advanceTimersByTimeAsync(1200);
    step(2);
    await store().deleteSaved("prj_grid");
    await vi.advanceTimersByTimeAsync(2000);
    expect([store().project, stored("project-prj_grid"), stored("projects-index")]).toEqual([null, undefined, []]);
  });
});

describe("opening", () => {
  it("starts a new layout with the settings' output, marks its template used and shows it", () => {
    useAppStore.getState().updateSettings({ defaultDpi: 600, jpegQuality: 0.8 });
    store().newProject(gridTemplate(), "Mine");
    expect(open()).toMatchObject({ name: "Mine", output: { dpi: 600, jpegQuality: 0.8 } });
    expect([store().dirty, store().fitZoom, useAppStore.getState().view]).toEqual([true, true, "workspace"]);
    expect(useAppStore.getState().settings.recentTemplates[0]).toBe("tpl_grid");
  });

  it("lifts blank text styles on opening and carries them to the user's own template", async () => {
    useTemplateStore.setState({ user: [gridTemplate()] });
    const project = { ...projectOn(gridTemplate()), id: "prj_lift" };
    project.pages[0].contents.s2 = { ...makeSlotContent({}), text: { text: " ", style: { bold: true } } };
    store().openProject(project);
    expect(open().template.slots.find((s) => s.id === "s2")?.text).toEqual({ bold: true });
    expect(open().pages[0].contents).toEqual({});
    expect(store().dirty).toBe(true);
    expect(useTemplateStore.getState().user[0].slots.find((s) => s.id === "s2")?.text).toEqual({ bold: true });
    await vi.advanceTimersByTimeAsync(1200);
    expect(stored("project-prj_lift")).toEqual(open());
  });

  it("passes undone text edits to the user's template, but not a change of template", () => {
    useTemplateStore.setState({ user: [gridTemplate()] });
    openGrid();
    store().setShapeText(["s1"], { italic: true });
    const own = () => useTemplateStore.getState().user.find((t) => t.id === "tpl_grid")!;
    expect(own().slots.find((s) => s.id === "s1")?.text).toEqual({ italic: true });
    store().undo();
    expect(own().slots.find((s) => s.id === "s1")?.text).toBeUndefined();
    const saving = vi.spyOn(useTemplateStore.getState(), "save");
    store().setTemplate({ ...gridTemplate(), id: "tpl_other", text: { ...gridTemplate().text, bold: true } });
    store().undo();
    expect(saving).not.toHaveBeenCalled();
  });
});

describe("edits", () => {
  it("empties the only page instead of deleting it, and deletes one of several", () => {
    openGrid();
    store().assign("s1", "img_a");
    store().deletePage(0);
    expect([open().pages.length, open().pages[0].contents]).toEqual([1, {}]);
    store().addPage();
    store().duplicatePage(1);
    store().deletePage(2);
    expect([open().pages.length, store().page]).toEqual([2, 1]);
  });

  it("moves a content onto an empty slot, swaps two, and copies", () => {
    openGrid();
    store().assign("s1", "img_a");
    store().assign("s2", "img_b");
    store().moveContent("s1", "s3");
    expect(Object.keys(open().pages[0].contents).sort()).toEqual(["s2", "s3"]);
    expect(store().selection).toEqual(["s3"]);
    store().moveContent("s3", "s2");
    expect([open().pages[0].contents.s2.imageId, open().pages[0].contents.s3.imageId]).toEqual(["img_a", "img_b"]);
    store().moveContent("s2", "s4", true);
    expect(open().pages[0].contents.s4).toEqual(open().pages[0].contents.s2);
  });

  it.each([
    ["", "Untitled"],
    ["   ", "Untitled"],
    ["x".repeat(250), "x".repeat(200)],
  ])("renames %j as %j", (name, expected) => {
    openGrid();
    store().rename(name);
    expect(open().name).toBe(expected);
  });

  it.each([
    [12.6, 13],
    [-4, 0],
    [20_000, 9999],
  ])("sets the quantity %j as %j", (n, expected) => {
    openGrid();
    store().setQuantity("img_a", n);
    expect(open().bin[0].quantity).toBe(expected);
  });

  it("removes photos from the bin, their records and their slots", () => {
    openGrid();
    store().assign("s1", "img_a");
    store().setBinSelection(["img_a", "img_b"]);
    store().removeFromBin(["img_a"]);
    expect([open().bin.map((e) => e.imageId), Object.keys(open().images), open().pages[0].contents.s1.imageId]).toEqual([
      ["img_b", "img_c"],
      ["img_b", "img_c"],
      null,
    ]);
    expect(store().binSelection).toEqual(["img_b"]);
  });

  it("selects, adds and toggles slots, and clamps the zoom", () => {
    openGrid();
    store().select(["s1", "s2"]);
    store().select(["s2", "s3"], "add");
    store().select(["s1", "s4"], "toggle");
    expect(store().selection).toEqual(["s2", "s3", "s4"]);
    store().selectAll();
    expect(store().selection.sort()).toEqual(["s1", "s2", "s3", "s4"]);
    store().setZoom(20);
    expect([store().zoom, store().fitZoom]).toEqual([8, false]);
    store().setZoom(0.01, true);
    expect([store().zoom, store().fitZoom]).toEqual([0.1, true]);
  });

  it("fills merge labels from the first sheet, leaving out blank ones", () => {
    openGrid();
    expect(store().applyMerge("replace")).toBe(0);
    store().setMerge({ columns: ["name"], rows: [{ name: "Ann" }, { name: " " }, { name: "Bob" }], pattern: "{{name}}" });
    expect(store().applyMerge("replace")).toBe(2);
    const texts = Object.values(open().pages[0].contents).map((c) => c.text?.text);
    expect(texts).toEqual(["Ann", "Bob"]);
  });

  it("fills the current page with a photo, only its empty slots unless told otherwise", () => {
    openGrid();
    store().assign("s1", "img_a");
    store().fillPageWith("img_b");
    const photos = () => ["s1", "s2", "s3", "s4"].map((id) => open().pages[0].contents[id].imageId);
    expect(photos()).toEqual(["img_a", "img_b", "img_b", "img_b"]);
    store().fillPageWith("img_c", false);
    expect(photos()).toEqual(["img_c", "img_c", "img_c", "img_c"]);
  });
});

describe("pack sheets", () => {
  function openPack(): void {
    const project = { ...projectOn(packTemplate(), ["img_a", "img_b"]), id: "prj_pack" };
    project.bin = [{ imageId: "img_a", quantity: 4 }];
    store().openProject(project);
  }

  it("clears stickers with their slots, re-sizes them and re-packs the sheet", async () => {
    openPack();
    await store().autoFill("replace");
    expect(pagesAt(open())).toEqual([["st1:img_a", "st2:img_a", "st3:img_a"], ["st4:img_a"]]);
    store().clearSlots(["st2"]);
    expect(open().pages[0].slots?.map((s) => s.id)).toEqual(["st1", "st3"]);
    store().select(["st1"]);
    store().setStickerSize(["st1", "st3"], 150);
    // Stickers larger than any sheet find no place on the re-packed sheet.
    expect([pagesAt(open()), store().selection]).toEqual([[["st4:img_a"]], []]);
  });

  it("fills the rest of a sheet around its stickers, or the whole sheet", () => {
    openPack();
    store().assign("kept", "img_a");
    store().mutate((draft) => void (draft.pages[0].slots = [{ id: "kept", x: 0, y: 0, w: 30, h: 30, rotation: 0, shape: { kind: "rect" } }]));
    store().fillPageWith("img_b");
    expect(pagesAt(open())).toEqual([["kept:img_a", "st1:img_b", "st2:img_b"]]);
    store().fillPageWith("img_b", false);
    expect(pagesAt(open())).toEqual([["st1:img_b", "st2:img_b", "st3:img_b"]]);
  });
});

describe("a layout with every field", () => {
  async function storedLayout(): Promise<Project> {
    const a = await uniquePhoto();
    const b = await uniquePhoto();
    for (const p of [a, b]) assets.set(p.id, new Blob([p.data as BlobPart], { type: "image/png" }));
    return everyFieldLayout(a, b);
  }

  it("survives autosave, reopening, a restart and a package round trip", async () => {
    const layout = await storedLayout();
    store().openProject(layout);
    store().setOutput({ spotName: "Thru-cut" });
    const edited = open();
    await vi.advanceTimersByTimeAsync(1200);
    expect(stored(`project-${layout.id}`)).toEqual(edited);

    store().closeProject();
    await store().openSaved(layout.id);
    expect(open()).toEqual(edited);

    // A restart: a fresh store reads the saved keys.
    vi.resetModules();
    const restarted = (await import("./projectStore")).useProjectStore;
    await restarted.getState().loadIndex();
    expect(restarted.getState().index.map((e) => e.id)).toEqual([layout.id]);
    await restarted.getState().openSaved(layout.id);
    expect(restarted.getState().project).toEqual(edited);

    // A package carries everything but the merge table and order notes; reading stamps the
    // times of the layout and of its template.
    const read = await readProjectPackage(await writeProjectPackage(edited));
    const { note: _note, ...withoutNote } = edited.pages[0].contents.s1;
    expect(read).toEqual({
      ...edited,
      id: read.id,
      merge: null,
      updatedAt: read.updatedAt,
      template: { ...edited.template, updatedAt: read.template.updatedAt },
      pages: [{ ...edited.pages[0], contents: { s1: withoutNote } }, edited.pages[1]],
    });
    // The saved layout keeps its id; the package copy opens beside it under its own.
    expect(read.id).not.toBe(edited.id);
  });

  it("opens a package file in the store", async () => {
    await openProjectFile(await writeProjectPackage(await storedLayout()));
    expect(open().name).toBe("Summer Fête 2\u2033");
    expect(toasts()).toContainEqual(["success", 'Opened "Summer Fête 2\u2033"', undefined]);
  });
});
