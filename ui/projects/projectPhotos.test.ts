import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ImageOutline, TraceOptions } from "./imageMeta";

const platform = { readJson: vi.fn(async () => null), writeJson: vi.fn(async () => undefined) };
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));

// The photo library decodes and traces in the browser; here it hands back prepared answers.
const library = vi.hoisted(() => ({
  importImage: vi.fn(),
  traceImageOutline: vi.fn(),
  traceMissingOutlines: vi.fn(),
  registerImage: vi.fn(),
  getImageBlob: vi.fn(),
}));
vi.mock("./photoLibrary", () => library);

const { useAppStore } = await import("../app/store");
const { ImageError } = await import("./imageMeta");
const { makeSlotContent } = await import("./project");
const { gridTemplate, photo, projectOn } = await import("./projectTestKit");
const { flushProjectAutosave, useProjectStore } = await import("./projectStore");

const appInitial = useAppStore.getState();
const storeInitial = useProjectStore.getState();
const store = () => useProjectStore.getState();
const open = () => store().project!;
const toasts = () => useAppStore.getState().toasts.map((t) => [t.kind, t.title, t.message]);
const file = (name: string, type = "") => new File(["x"], name, { type });
const shownPhotos = () => ["s1", "s2", "s3", "s4"].map((id) => open().pages[0].contents[id]?.imageId ?? null);

function contourGrid() {
  const template = gridTemplate();
  template.slots = template.slots.map((s) => ({ ...s, shape: { kind: "contour", border: 2 } as typeof s.shape }));
  return template;
}

beforeEach(async () => {
  await flushProjectAutosave();
  useAppStore.setState({ ...appInitial, settings: { ...appInitial.settings }, toasts: [] }, true);
  useProjectStore.setState({ ...storeInitial }, true);
  library.importImage.mockReset().mockImplementation(async (blob: File) => {
    if (blob.name.startsWith("broken")) throw new ImageError(`${blob.name}: this photo could not be decoded.`);
    if (blob.name.startsWith("locked")) throw new Error("Permission denied");
    return { meta: photo(`img_${blob.name.split(/[ .]/)[0]}`), duplicate: false };
  });
  library.traceMissingOutlines.mockReset().mockResolvedValue({});
  library.traceImageOutline.mockReset();
  store().openProject(projectOn(gridTemplate()));
});

describe("addFiles", () => {
  it("refuses files that are not photos, and says nothing when none were given", async () => {
    expect(await store().addFiles([file("order.pdf", "application/pdf"), file("notes.txt", "text/plain")])).toEqual([]);
    expect(await store().addFiles([])).toEqual([]);
    expect(toasts()).toEqual([["warning", "No photos found", "Drop JPEG, PNG, WebP, GIF or HEIC images."]]);
    expect(library.importImage).not.toHaveBeenCalled();
  });

  it("imports the photos of a batch that decode, reports the others once and fills the sheet", async () => {
    const busy: unknown[] = [];
    const stop = useAppStore.subscribe((state) => busy.push(state.busy && [state.busy.label, state.busy.progress]));
    const ids = await store().addFiles([file("cat x3.jpg"), file("broken.png", "image/png"), file("dog.HEIC")]);
    stop();
    expect(ids).toEqual(["img_cat", "img_dog"]);
    expect(open().bin).toEqual([
      { imageId: "img_cat", quantity: 3 },
      { imageId: "img_dog", quantity: 1 },
    ]);
    expect(shownPhotos()).toEqual(["img_cat", "img_cat", "img_cat", "img_dog"]);
    expect(toasts()).toEqual([
      ["error", "1 file couldn't be imported", "broken.png: this photo could not be decoded."],
      ["success", "Added 2 photos", undefined],
    ]);
    expect(busy.filter(Boolean)).toEqual([
      ["Importing 3 photos…", 0],
      ["Importing photos… 1/3", 1 / 3],
      ["Importing photos… 2/3", 2 / 3],
      ["Importing photos… 3/3", 1],
    ]);
    expect(useAppStore.getState().busy).toBeNull();
    // The whole import is one undo step.
    store().undo();
    store().undo();
    expect([open().bin, store().past]).toEqual([[], []]);
  });

  it("fills a photo that came twice in one import as often as its bin entry asks", async () => {
    expect(await store().addFiles([file("cat x2.jpg"), file("cat.png")])).toEqual(["img_cat", "img_cat"]);
    expect(open().bin).toEqual([{ imageId: "img_cat", quantity: 2 }]);
    expect(shownPhotos()).toEqual(["img_cat", "img_cat", null, null]);
  });

  it("names the file of a failure that is not a decoding error", async () => {
    await store().addFiles([file("locked.jpg"), file("a.jpg"), file("b.jpg"), file("broken1.jpg"), file("broken2.jpg")]);
    expect(toasts()[0]).toEqual([
      "error",
      "3 files couldn't be imported",
      "locked.jpg: Permission denied\nbroken1.jpg: this photo could not be decoded.\nbroken2.jpg: this photo could not be decoded.",
    ]);
  });

  it("puts the first photo into the slot it was dropped on and the others into empty slots", async () => {
    store().assign("s1", "img_x");
    await store().addFiles([file("a.jpg"), file("b.jpg"), file("c.jpg")], { targetSlot: "s3" });
    expect(shownPhotos()).toEqual(["img_x", "img_b", "img_a", "img_c"]);
  });

  it("only adds to the bin when filling is turned off", async () => {
    useAppStore.getState().updateSettings({ autoFillOnDrop: false });
    await store().addFiles([file("a.jpg")]);
    expect([shownPhotos(), open().bin.length]).toEqual([[null, null, null, null], 1]);
  });

  it("stops before the next file when cancelled", async () => {
    library.importImage.mockImplementationOnce(async () => {
      useAppStore.getState().busy?.cancel?.();
      return { meta: photo("img_a"), duplicate: false };
    });
    expect(await store().addFiles([file("a.jpg"), file("b.jpg")], { autoFill: false })).toEqual(["img_a"]);
    expect(useAppStore.getState().busy).toBeNull();
  });
});

describe("autoFill", () => {
  it("explains an empty bin", async () => {
    await store().autoFill("replace");
    expect(toasts()).toEqual([["info", "Nothing to fill", "Add photos to the bin and set how many of each you need."]]);
  });

  it("fills the bin from the first sheet and announces what was placed", async () => {
    store().mutate((draft) => {
      draft.images.img_a = photo("img_a");
      draft.bin.push({ imageId: "img_a", quantity: 5 });
    });
    store().setPage(0);
    await store().autoFill("replace");
    expect([open().pages.length, store().page]).toEqual([2, 0]);
    expect(toasts()).toEqual([["success", "Placed 5 items", "2 sheets · 4 per sheet"]]);
  });
});

describe("outlines", () => {
  const outline = (d: string, holes?: string): ImageOutline => ({ d, source: "background", ...(holes ? { holes } : {}) });

  beforeEach(() => {
    const project = projectOn(contourGrid(), ["img_a"]);
    project.pages[0].contents.s1 = makeSlotContent({ imageId: "img_a" });
    store().openProject(project);
  });

  it("stores traced outlines without an undo step", async () => {
    library.traceMissingOutlines.mockImplementation(async (images: Record<string, object>, ids: string[]) => {
      expect(ids).toEqual(["img_a"]);
      return { img_a: { ...images.img_a, outline: outline("M0 0L9 0L9 9Z") } };
    });
    await store().traceOutlines();
    expect([open().images.img_a.outline?.d, store().past.length, store().dirty]).toEqual(["M0 0L9 0L9 9Z", 0, true]);
  });

  it("keeps only the hole points inside traced holes, and drops a result a newer call replaced", async () => {
    const answers: ((value: ImageOutline) => void)[] = [];
    library.traceImageOutline.mockImplementation(() => new Promise((resolve) => answers.push(resolve)));
    const first: TraceOptions = { tolerance: 10, background: undefined };
    const second: TraceOptions = { tolerance: 20, holes: [{ x: 5, y: 5 }, { x: 50, y: 50 }] };
    const stale = store().setTrace("img_a", first, "trace-img_a");
    const fresh = store().setTrace("img_a", second, "trace-img_a");
    expect(library.traceImageOutline.mock.calls.map(([, options]) => options)).toEqual([{ tolerance: 10 }, second]);
    answers[1](outline("M0 0L99 0L99 99Z", "M0 0L10 0L10 10L0 10Z"));
    await fresh;
    answers[0](outline("M1 1L2 1L2 2Z"));
    await stale;
    expect(open().images.img_a).toMatchObject({
      outline: outline("M0 0L99 0L99 99Z", "M0 0L10 0L10 10L0 10Z"),
      trace: { tolerance: 20, holes: [{ x: 5, y: 5 }] },
    });
    // Both calls share a key: one undo step, and undoing it restores the untraced photo.
    store().undo();
    expect(open().images.img_a.trace).toBeUndefined();
  });

  it("removes the trace settings when nothing is left of them", async () => {
    library.traceImageOutline.mockResolvedValue(outline("M0 0L9 0L9 9Z"));
    await store().setTrace("img_a", { holes: [{ x: 1, y: 1 }] });
    expect(open().images.img_a.trace).toBeUndefined();
    expect(open().images.img_a.outline?.d).toBe("M0 0L9 0L9 9Z");
  });
});
