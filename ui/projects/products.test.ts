import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Project } from "./project";
import type { SaveAsProductContext, TypedProductDetails } from "./products";

const platform = {
  readJson: vi.fn(),
  writeJson: vi.fn(),
};
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));

const { useAppStore } = await import("../app/store");
const { flushOnPageHide } = await import("../app/debouncedWrite");
const { useTemplateStore } = await import("../templates/userTemplates");
const { flushProducts, openLayoutContext, openProductLayout, saveAsProduct, useProductsStore, PRODUCTS_KEY } =
  await import("./products");
const { useProjectStore } = await import("./projectStore");
const { filledLayout, readStoredLayout } = await import("./productsTestKit");
const { gridTemplate, pagesAt, slot } = await import("./projectTestKit");

const appInitial = useAppStore.getState();
const storeInitial = useProductsStore.getState();
const store = () => useProductsStore.getState();
const toasts = () => useAppStore.getState().toasts.map((t) => [t.kind, t.title, t.message]);

/** The lists written so far, as ids (or the raw entry where it has none). */
function writtenIds(): unknown[][] {
  return platform.writeJson.mock.calls.map(([, list]) => (list as { id?: string }[]).map((p) => p.id ?? p));
}

beforeEach(async () => {
  vi.useFakeTimers();
  platform.readJson.mockReset().mockResolvedValue(null);
  await useProductsStore.getState().load(readStoredLayout); // forgets entries kept from an earlier load
  platform.writeJson.mockReset().mockResolvedValue(undefined);
  useAppStore.setState({ ...appInitial, settings: { ...appInitial.settings }, toasts: [] }, true);
  useTemplateStore.setState({ user: [] });
  useProductsStore.setState({ ...storeInitial, products: [] }, true);
});
afterEach(async () => {
  await flushProducts();
  vi.useRealTimers();
});

describe("load", () => {
  it.each([null, "garbage", { schema: "varnel.product" }])("reads %j as no products", async (stored) => {
    platform.readJson.mockResolvedValueOnce(stored);
    await store().load(readStoredLayout);
    expect(store()).toMatchObject({ loaded: true, products: [] });
    expect(platform.readJson).toHaveBeenCalledWith(PRODUCTS_KEY);
  });

  it("leaves out entries that do not read, yet writes them back after the list", async () => {
    const saved = store().saveLayout(filledLayout([{ s1: "img_a" }]), { name: "Cats" });
    const damaged = { ...JSON.parse(JSON.stringify(saved)), id: "prd_bad", pages: [] };
    platform.readJson.mockResolvedValueOnce([damaged, JSON.parse(JSON.stringify(saved))]);
    await store().load(readStoredLayout);
    platform.writeJson.mockClear();
    expect(store().products.map((p) => p.id)).toEqual([saved.id]);
    expect(toasts()).toEqual([]);
    store().update(saved.id, { name: "Cats 2" });
    await vi.advanceTimersByTimeAsync(250);
    expect(writtenIds()).toEqual([[saved.id, "prd_bad"]]);
    expect(platform.writeJson.mock.calls[0][1][1]).toEqual(damaged);
  });
});

describe("saving", () => {
  it("writes a burst of changes once, 250 ms after the last, with the last list", async () => {
    const first = store().saveLayout(filledLayout([{ s1: "img_a" }]), { name: "A" });
    const second = store().saveLayout(filledLayout([{ s1: "img_b" }]), { name: "B" });
    await vi.advanceTimersByTimeAsync(249);
    expect(platform.writeJson).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(writtenIds()).toEqual([[second.id, first.id]]);
    expect(platform.writeJson.mock.calls[0][0]).toBe("products");
  });

  it("tells the user when the list could not be written, and keeps it in memory", async () => {
    platform.writeJson.mockRejectedValueOnce("No space left on device (os error 28)");
    const saved = store().saveLayout(filledLayout([{ s1: "img_a" }]), { name: "A" });
    await vi.advanceTimersByTimeAsync(250);
    expect(toasts()).toEqual([["error", "Couldn't save products", "No space left on device (os error 28)"]]);
    expect(store().products.map((p) => p.id)).toEqual([saved.id]);
  });

  it.each([
    ["the page is hidden", "visibilitychange", "hidden"],
    ["the page is unloaded", "pagehide", "visible"],
  ])("writes a pending change at once when %s", async (_when, event, visibilityState) => {
    const win = new EventTarget();
    const doc = Object.assign(new EventTarget(), { visibilityState });
    const stop = flushOnPageHide(win, doc, flushProducts);
    store().saveLayout(filledLayout([{ s1: "img_a" }]), { name: "A" });
    (event === "pagehide" ? win : doc).dispatchEvent(new Event(event));
    await Promise.resolve();
    expect(platform.writeJson).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(platform.writeJson).toHaveBeenCalledTimes(1);
    stop();
  });
});

describe("actions", () => {
  it("updates one product when a layout is saved twice, and makes a second one as new", () => {
    vi.setSystemTime(1000);
    const layout = filledLayout([{ s1: "img_a" }]);
    const first = store().saveLayout(layout, { name: "Cats" });
    layout.productId = first.id;
    vi.setSystemTime(2000);
    const again = store().saveLayout(layout, { name: "Cats", code: "CATS" });
    expect([again.id, again.createdAt, again.updatedAt, again.code]).toEqual([first.id, 1000, 2000, "CATS"]);
    const copy = store().saveLayout(layout, { name: "Cats", asNew: true });
    expect(store().products.map((p) => p.id)).toEqual([copy.id, first.id]);
  });

  it("edits, copies, adds and removes", () => {
    const a = store().saveLayout(filledLayout([{ s1: "img_a" }]), { name: "A", code: "SKU-A" });
    vi.setSystemTime(5000);
    store().update(a.id, { name: "  ", code: " NEW " });
    expect(store().get(a.id)).toMatchObject({ name: "Untitled product", code: "NEW", updatedAt: 5000 });

    const copy = store().duplicate(a.id);
    expect(copy).toMatchObject({ name: "Untitled product copy", code: "", createdAt: 5000 });
    expect(copy?.id).not.toBe(a.id);
    expect(store().duplicate("prd_unknown")).toBeNull();

    const replaced = { ...a, name: "Imported" };
    const other = { ...a, id: "prd_other" };
    store().add([replaced, other]);
    expect(store().products.map((p) => [p.id, p.name])).toEqual([
      [a.id, "Imported"],
      ["prd_other", "A"],
      [copy?.id, "Untitled product copy"],
    ]);
    expect(store().find(" sku-a ")?.id).toBe(a.id); // of two equal codes, the first in the list
    store().remove(a.id);
    expect(store().products.map((p) => p.id)).toEqual(["prd_other", copy?.id]);
  });

  it("opens a product on its template as it is now, with a bin of the photos it shows", () => {
    const layout = filledLayout([{ s1: "img_a", s2: "img_b", s3: "img_a" }, { s4: "img_a" }], ["img_bin"]);
    const saved = store().saveLayout(layout, { name: "Cats" });
    const edited = { ...gridTemplate(), name: "Grid v2", slots: [slot("s1", 0, 0), slot("s2", 50, 0), slot("s3", 0, 50), slot("s4", 55, 55)] };
    useTemplateStore.setState({ user: [edited] });
    const opened = store().layout(saved);
    expect(opened.template.name).toBe("Grid v2");
    expect(pagesAt(opened)).toEqual(pagesAt(layout));
    expect(opened.bin).toEqual([
      { imageId: "img_a", quantity: 3 },
      { imageId: "img_b", quantity: 1 },
    ]);
    expect(opened.productId).toBe(saved.id);

    const open = vi.fn();
    openProductLayout(saved, open);
    expect(open.mock.calls[0][0]).toMatchObject({ productId: saved.id, bin: opened.bin });
  });
});

describe("saveAsProduct", () => {
  /** A context over one open layout whose dialog answers `answer` and records what it was asked. */
  function context(project: Project | null, answer: TypedProductDetails | null = { name: "Cats", code: "" }) {
    const asked: unknown[][] = [];
    const ctx: SaveAsProductContext = {
      project,
      setProductId: (id) => {
        if (project) project.productId = id;
      },
      askProductDetails: (...args) => {
        asked.push(args);
        return Promise.resolve(answer);
      },
    };
    return { ctx, asked };
  }

  it("does nothing without a layout, and explains an empty one", async () => {
    expect(await saveAsProduct(context(null).ctx)).toBeNull();
    const empty = context(filledLayout([{}, {}]));
    expect(await saveAsProduct(empty.ctx)).toBeNull();
    expect(empty.asked).toEqual([]);
    expect(toasts()).toEqual([["info", "Nothing to save yet", "Put your designs on the sheets first, then save them as a product."]]);
  });

  it("saves, then updates the same product, then saves a new one that the layout points at", async () => {
    const layout = filledLayout([{ s1: "img_a" }]);
    const { ctx, asked } = context(layout, { name: "Cats", code: "CATS" });
    const first = await saveAsProduct(ctx);
    expect(layout.productId).toBe(first?.id);
    const updated = await saveAsProduct(ctx);
    expect(updated?.id).toBe(first?.id);
    const second = await saveAsProduct(ctx, true);
    expect(layout.productId).toBe(second?.id);
    expect(store().products.map((p) => p.id)).toEqual([second?.id, first?.id]);
    expect(asked).toEqual([
      [{ name: "Cats", code: "" }, "Save as a product", "Save product"],
      [{ name: "Cats", code: "CATS" }, "Update \u201cCats\u201d?", "Update product"],
      [{ name: "Cats", code: "" }, "Save as a product", "Save product"],
    ]);
    const message = "\u201cCats\u201d is in Templates \u2192 Products, ready to print again.";
    expect(toasts()).toEqual([
      ["success", "Product saved", message],
      ["success", "Product updated", message],
      ["success", "Product saved", message],
    ]);
  });

  it("saves a new product when the layout's product was deleted", async () => {
    const layout = filledLayout([{ s1: "img_a" }]);
    layout.productId = "prd_deleted";
    const saved = await saveAsProduct(context(layout).ctx);
    expect(saved?.id).not.toBe("prd_deleted");
    expect(layout.productId).toBe(saved?.id);
  });

  it("saves nothing when the dialog is cancelled", async () => {
    const layout = filledLayout([{ s1: "img_a" }]);
    expect(await saveAsProduct(context(layout, null).ctx)).toBeNull();
    expect([store().products, layout.productId, toasts()]).toEqual([[], undefined, []]);
  });
});

describe("with the layout store", () => {
  it("reads stored products with the package's layout reader by default", async () => {
    const saved = JSON.parse(JSON.stringify(store().saveLayout(filledLayout([{ s1: "img_a" }]), { name: "Cats" })));
    // Only the real reader drops contents under slots the template does not have, leaving no sheet.
    const unknownSlot = { ...saved, id: "prd_bad", pages: [{ id: "pg_1", contents: { zz: saved.pages[0].contents.s1 } }] };
    platform.readJson.mockResolvedValueOnce([saved, unknownSlot]);
    await store().load();
    expect(store().products.map((p) => p.id)).toEqual([saved.id]);
  });

  it("opens a product in the layout store and saves the open layout, pointing it at the product without an undo step", async () => {
    const saved = store().saveLayout(filledLayout([{ s1: "img_a" }, { s2: "img_b" }]), { name: "Cats" });
    openProductLayout(saved);
    const layouts = useProjectStore.getState();
    expect([layouts.project?.productId, layouts.project?.pages.length, useAppStore.getState().view]).toEqual([saved.id, 2, "workspace"]);

    const asNew = await saveAsProduct(openLayoutContext(async () => ({ name: "Dogs", code: "" })), true);
    expect(useProjectStore.getState().project?.productId).toBe(asNew?.id);
    expect(useProjectStore.getState().past).toEqual([]);
  });
});
