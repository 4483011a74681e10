import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeSlotContent } from "./project";
import {
  binOfShownPhotos,
  buildProduct,
  countPlacedItems,
  findProduct,
  normaliseProduct,
  productToProject,
  type Product,
} from "./productsModel";
import { filledLayout, readStoredLayout } from "./productsTestKit";
import { gridTemplate, pagesAt, slot } from "./projectTestKit";

const NOW = 1_800_000_000_000;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

function product(changes: Partial<Product> = {}): Product {
  return { ...buildProduct(filledLayout([{ s1: "img_a" }]), { name: "Cats" }), ...changes };
}

describe("buildProduct", () => {
  it("keeps only the filled pages and the photos they show", () => {
    const layout = filledLayout([{ s1: "img_a" }, {}, { s2: "img_b", s3: "img_a" }], ["img_bin"]);
    layout.pages[1].contents.s4 = makeSlotContent({ text: "   " }); // blank text is still an empty page
    const built = buildProduct(layout, { name: "Cats" });
    expect(built.pages.map((p) => p.id)).toEqual(["pg_0", "pg_2"]);
    expect(Object.keys(built.images)).toEqual(["img_a", "img_b"]);
    expect(built.id).toMatch(/^prd_[a-z0-9]{9}$/);
    built.pages[0].contents.s1.imageId = "changed";
    expect(layout.pages[0].contents.s1.imageId).toBe("img_a");
  });

  const existing = product({ id: "prd_old", code: "OLD", createdAt: 5 });
  it.each([
    { name: "  Cats  ", code: " CATS ", existing: undefined, wantName: "Cats", wantCode: "CATS" },
    { name: "   ", code: undefined, existing: undefined, wantName: "Untitled product", wantCode: "" },
    { name: "x".repeat(130), code: "y".repeat(130), existing: undefined, wantName: "x".repeat(120), wantCode: "y".repeat(120) },
    { name: "Dogs", code: undefined, existing, wantName: "Dogs", wantCode: "OLD" },
    { name: "Dogs", code: "", existing, wantName: "Dogs", wantCode: "" },
  ])("name $name and code $code give $wantName / $wantCode", ({ name, code, existing, wantName, wantCode }) => {
    const built = buildProduct(filledLayout([{ s1: "img_a" }]), { name, code, existing });
    expect([built.name, built.code]).toEqual([wantName, wantCode]);
  });

  it("keeps the existing product's id and creation time", () => {
    const built = buildProduct(filledLayout([{ s1: "img_a" }]), { name: "Cats", existing });
    expect([built.id, built.createdAt, built.updatedAt]).toEqual(["prd_old", 5, NOW]);
  });
});

describe("normaliseProduct", () => {
  const good = () => JSON.parse(JSON.stringify(product({ id: "prd_good", createdAt: 7, updatedAt: 8 })));

  it.each([
    ["a list", []],
    ["another schema", { ...good(), schema: "varnel.project" }],
    ["no id", { ...good(), id: "" }],
    ["a template that does not read", { ...good(), template: "broken" }],
    ["no filled page", { ...good(), pages: [{ id: "pg", contents: {} }] }],
  ])("drops %s", (_what, raw) => {
    expect(normaliseProduct(raw, readStoredLayout)).toBeNull();
  });

  it("drops a product whose layout reader throws", () => {
    const failing = () => {
      throw new Error("bad");
    };
    expect(normaliseProduct(good(), failing)).toBeNull();
  });

  it("reads a stored product back as it was written", () => {
    const stored = good();
    expect(normaliseProduct(stored, readStoredLayout)).toEqual({ ...stored, template: { ...stored.template, updatedAt: NOW } });
  });

  it.each([
    { field: "id", raw: { id: "p".repeat(70) }, want: { id: "p".repeat(64) } },
    { field: "blank name", raw: { name: "  " }, want: { name: "Untitled product" } },
    { field: "name", raw: { name: " Cats " }, want: { name: " Cats " } },
    { field: "code", raw: { code: "  CATS " }, want: { code: "CATS" } },
    { field: "code not text", raw: { code: 12 }, want: { code: "" } },
    { field: "times", raw: { createdAt: 0, updatedAt: "yesterday" }, want: { createdAt: NOW, updatedAt: NOW } },
  ])("cleans the $field", ({ raw, want }) => {
    expect(normaliseProduct({ ...good(), ...raw }, readStoredLayout)).toMatchObject(want);
  });

  it("keeps only the filled pages the reader gives", () => {
    const raw = { ...good(), pages: [{ id: "pg_empty", contents: {} }, ...good().pages] };
    expect(normaliseProduct(raw, readStoredLayout)?.pages.map((p) => p.id)).toEqual(["pg_0"]);
  });
});

describe("productToProject", () => {
  it("makes an independent layout pointing at the product", () => {
    const saved = product();
    const layout = productToProject(saved);
    expect([layout.name, layout.productId, layout.id.startsWith("prj_")]).toEqual(["Cats", saved.id, true]);
    expect(layout.pages).toEqual(saved.pages);
    layout.pages[0].contents.s1.imageId = "changed";
    layout.output.dpi = 600;
    expect(saved.pages[0].contents.s1.imageId).toBe("img_a");
    expect(saved.output.dpi).toBe(300);
  });

  it("opens on the edited template, contents kept by slot", () => {
    const saved = buildProduct(filledLayout([{ s1: "img_a", s4: "img_b" }]), { name: "Cats" });
    const edited = { ...gridTemplate(), name: "Grid v2", slots: [slot("s4", 60, 60), slot("s1", 0, 0), slot("s9", 40, 0)] };
    const layout = productToProject(saved, edited);
    expect(layout.template.name).toBe("Grid v2");
    expect(pagesAt(layout)).toEqual([["s1:img_a", "s4:img_b"]]);
  });

  it("ignores a current template with another id", () => {
    const other = { ...gridTemplate(), id: "tpl_other", name: "Other" };
    expect(productToProject(product(), other).template.name).toBe("Grid");
  });
});

describe("findProduct", () => {
  const products = [
    product({ id: "prd_1", name: "Cats", code: "" }),
    product({ id: "prd_2", name: "Dogs", code: "CATS" }),
    product({ id: "prd_3", name: "PRD_1", code: "DOG-1" }),
  ];
  it.each([
    ["  cats  ", "prd_2"], // a code wins over a name
    ["Dog-1", "prd_3"],
    ["dogs", "prd_2"],
    ["prd_1", "prd_1"],
    [" prd_1", "prd_3"], // an id only when given exactly, a name ignoring case and blanks
    ["   ", undefined],
    ["birds", undefined],
  ])("%j finds %s", (text, id) => {
    expect(findProduct(products, text)?.id).toBe(id);
  });
});

describe("counts", () => {
  it("bins each shown photo with the number of contents showing it, in order of first appearance", () => {
    const twelve = Array.from({ length: 3 }, () => ({ s1: "img_b", s2: "img_b", s3: "img_b", s4: "img_b" }));
    const layout = filledLayout([{ s1: "img_a" }, ...twelve, { s1: "img_a", s2: "img_a" }]);
    layout.pages[0].contents.s3 = makeSlotContent({ imageId: "img_unknown" });
    layout.pages[0].contents.s4 = makeSlotContent({ text: "hello" });
    expect(binOfShownPhotos(layout)).toEqual([
      { imageId: "img_a", quantity: 3 },
      { imageId: "img_b", quantity: 12 },
    ]);
    expect(countPlacedItems(layout)).toBe(17);
  });
});
