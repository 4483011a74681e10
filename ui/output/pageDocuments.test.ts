import { describe, expect, it, vi } from "vitest";
import { gridTemplate, photo, projectOn, slot } from "../projects/projectTestKit";
import type { ImageMeta } from "../projects/imageMeta";
import { createPage, emptySlotContent, type Page, type SlotContent } from "../projects/project";
import { shapePath } from "../templates/shapes";
import { makeTemplate, type Slot, type Template } from "../templates/template";
import type { AnyContext2D } from "./canvas";
import type { PathItem, RasterItem, TextItem } from "./pageDocument";
import { newImageElement, newTextElement } from "./pageElement";
import { buildPageDocument, cutSpotName, layoutPageDocuments, templatePreviewDocument, type PageDocumentOptions } from "./pageDocuments";
import { slotRasterKey } from "./slotDrawing";

/** A 2-D context that accepts every call and draws nothing. */
function silentContext(): AnyContext2D {
  return new Proxy({} as Record<string | symbol, unknown>, {
    get: (target, key) => (key in target ? target[key] : () => undefined),
    set: (target, key, value) => {
      target[key] = value;
      return true;
    },
  }) as unknown as AnyContext2D;
}

function content(changes: Partial<SlotContent>): SlotContent {
  return { ...emptySlotContent(), ...changes };
}

function options(changes: Partial<PageDocumentOptions> = {}): PageDocumentOptions {
  return { images: { get: async () => null }, imageMeta: {}, ...changes };
}

const behindPicture = newImageElement({ id: "behind", src: "data:image/png;base64,AA", pxW: 4, pxH: 4, behind: true });
const frontText = newTextElement({ id: "front", text: "Sheet {$page} of {$pages}" });

function decorated(template: Template): Template {
  return {
    ...template,
    elements: [frontText, behindPicture],
    registration: { kind: "silhouette", inset: 10, length: 20, thickness: 0.5 },
  };
}

describe("buildPageDocument", () => {
  it("stacks elements behind, filled slots, elements in front, registration marks, then cut lines in the spot colour", () => {
    const template = decorated(gridTemplate());
    const page: Page = { id: "pg", contents: { s1: content({ background: "#00ff00" }), s2: emptySlotContent(), s4: content({ text: { text: " ", style: {} } }) } };
    const document = buildPageDocument(template, page, options({ cutLines: true, spot: "Thru-cut", title: "T", pageNumber: 2, pageCount: 5 }));
    const kinds = document.items.map((item) => (item.kind === "raster" ? `raster:${item.key.slice(0, 4)}` : item.kind));
    expect(kinds).toEqual(["raster:img:", "raster:[40,", "text", "path", "path", "path", "path", "path"]);
    expect((document.items[2] as TextItem).text).toBe("Sheet 2 of 5");
    expect(document).toMatchObject({ width: 100, height: 100, title: "T" });
    const marks = document.items[3] as PathItem;
    expect(marks.fill).toBe("#000000");
    const cuts = document.items.slice(4) as PathItem[];
    expect(cuts.every((item) => item.stroke?.spot === "Thru-cut" && item.stroke.color === template.cut.color)).toBe(true);
    // No cut lines unless asked for.
    expect(buildPageDocument(template, page, options()).items).toHaveLength(4);
  });

  it("places a photo slot at its transform and bleed, asking for the photo at the output resolution", async () => {
    const template = makeTemplate({ name: "One", page: { width: 100, height: 100 }, slots: [slot("s1", 10, 10, 40)], guides: { bleed: 1 } });
    const meta = photo("img_a", 1000, 800);
    const get = vi.fn(async () => null);
    const page: Page = { id: "pg", contents: { s1: content({ imageId: "img_a" }) } };
    const [item] = buildPageDocument(template, page, options({ images: { get }, imageMeta: { img_a: meta }, dpi: 300 })).items as RasterItem[];
    // Cover over the 42 mm bleed box: 0.0525 mm per photo pixel, so the photo brings 19.05 px/mm.
    const own = 1 / (42 / 800);
    expect(item).toMatchObject({ matrix: [1, 0, 0, 1, 10, 10], box: { x: -1, y: -1, w: 42, h: 42 }, clip: shapePath({ kind: "rect" }, 40, 40, 1), photo: true });
    expect(item.maxPxPerMm).toBeCloseTo(1.15 * own, 9);
    expect(item.key).toBe(slotRasterKey(template.slots[0], 1, page.contents.s1, template.text));
    await item.draw(silentContext(), 5);
    expect(get).toHaveBeenCalledWith("img_a", Math.ceil(1000 * (300 / 25.4 / own)));

    // A photo finer than the output is never enlarged; text keeps the raster unlimited.
    const withText: Page = { id: "pg", contents: { s1: content({ imageId: "img_a", text: { text: "Hello", style: {} } }) } };
    const [sharp] = buildPageDocument(template, withText, options({ images: { get }, imageMeta: { img_a: meta }, dpi: 600 })).items as RasterItem[];
    expect(sharp.maxPxPerMm).toBeUndefined();
    await sharp.draw(silentContext(), 5);
    expect(get).toHaveBeenLastCalledWith("img_a", 1000);
  });

  it("adds the template's colour adjustment to the key", () => {
    const template = { ...gridTemplate(), colorAdjust: { brightness: 10, contrast: 0, saturation: 0 } };
    const page: Page = { id: "pg", contents: { s1: content({ background: "#123456" }) } };
    const [item] = buildPageDocument(template, page, options()).items as RasterItem[];
    expect(item.key.endsWith(JSON.stringify(template.colorAdjust))).toBe(true);
  });

  describe("die-cut stickers", () => {
    const sticker: Slot = { ...slot("a", 10, 10, 30), shape: { kind: "contour", border: 2 } };
    const template = makeTemplate({ name: "Stickers", page: { width: 100, height: 60 }, slots: [sticker, { ...sticker, id: "b", x: 50 }], cut: { style: "outline" } });
    const outlined = (d: string): ImageMeta => ({ ...photo("img_a", 400, 200), outline: { d, source: "alpha" } });
    const page: Page = { id: "pg", contents: { a: content({ imageId: "img_a" }), b: content({ imageId: "img_unknown" }) } };

    it("leaves a sticker whose photo has no record out of the document and its cut lines", () => {
      const document = buildPageDocument(template, page, options({ imageMeta: { img_a: outlined("M 0,0 L 400,0 L 400,200 L 0,200 Z") }, cutLines: true }));
      const rasters = document.items.filter((item) => item.kind === "raster") as RasterItem[];
      const paths = document.items.filter((item) => item.kind === "path") as PathItem[];
      expect(rasters).toHaveLength(1);
      expect(rasters[0].box).toEqual({ x: -0.25, y: -0.25, w: 30.5, h: 30.5 });
      expect(paths).toHaveLength(1);
      expect(paths[0].matrix).toEqual([1, 0, 0, 1, 10, 10]);
    });

    it("keys the picture on the outline's path itself, so a re-trace of the same length is not mistaken for the old one", () => {
      const key = (meta: ImageMeta) => (buildPageDocument(template, page, options({ imageMeta: { img_a: meta } })).items[0] as RasterItem).key;
      const before = outlined("M 0,0 L 400,0 L 400,200 L 0,200 Z");
      const moved = outlined("M 9,0 L 400,0 L 400,200 L 0,200 Z");
      const holed = { ...before, outline: { ...before.outline!, holes: "M 90,90 L 110,90 L 110,110 Z" } };
      expect(moved.outline!.d).toHaveLength(before.outline!.d.length);
      expect(key(moved)).not.toBe(key(before));
      expect(key(holed)).not.toBe(key(before));
      expect(key(outlined(before.outline!.d))).toBe(key(before));
    });
  });
});

describe("layoutPageDocuments and cutSpotName", () => {
  it("keeps only sheets that exist, in the order asked, titled and numbered from the layout", () => {
    const project = projectOn(gridTemplate());
    project.name = "Fair";
    project.pages.push(createPage());
    project.template = { ...project.template, elements: [newTextElement({ id: "t", text: "{$name} {$page}/{$pages} {$reference}" })] };
    const documents = layoutPageDocuments(project, { pages: [5, -1, 0], context: { reference: "R1" } });
    expect(documents).toHaveLength(1);
    expect(documents[0].title).toBe("Fair — page 1");
    expect((documents[0].items[0] as TextItem).text).toBe("Fair 1/2 R1");
    expect(layoutPageDocuments(project).map((d) => d.title)).toEqual(["Fair — page 1", "Fair — page 2"]);
  });

  it("names the spot colour only for spot cut lines", () => {
    const output = { cutLines: true, dpi: 300 as const, jpegQuality: 0.9 };
    expect(cutSpotName({ output: { ...output, cutAs: "spot", spotName: "  Die " } })).toBe("Die");
    expect(cutSpotName({ output: { ...output, cutAs: "spot", spotName: " " } })).toBe("CutContour");
    expect(cutSpotName({ output })).toBeUndefined();
    expect(cutSpotName({ output }, "spot")).toBe("CutContour");
    expect(cutSpotName({ output: { ...output, cutAs: "spot" } }, "line")).toBeUndefined();
  });
});

describe("templatePreviewDocument", () => {
  it("draws guides, numbers and marks per flag, and leaves out texts that would need rasterising", () => {
    const template: Template = {
      ...makeTemplate({ name: "Preview", page: { width: 100, height: 100 }, slots: [slot("b", 50, 0, 40), slot("a", 0, 0, 40)], guides: { bleed: 2, safe: 3, face: 0 } }),
      elements: [newTextElement({ id: "vector", text: "{$template}" }), newTextElement({ id: "raster", text: "東京" }), behindPicture],
    };
    const document = templatePreviewDocument(template, { fill: true, bleed: true, face: true, safe: true, numbers: true, marks: true });
    const summary = document.items.map((item) =>
      item.kind === "path" ? `path:${item.fill ?? item.stroke?.color}` : item.kind === "text" ? `text:${item.text}` : `raster:${item.href ? "href" : "-"}`,
    );
    expect(summary).toEqual([
      "raster:href",
      "path:#f1f1f4",
      "path:#e5484d",
      "path:#7a7a7a",
      "path:#30a46c",
      "path:#f1f1f4",
      "path:#e5484d",
      "path:#7a7a7a",
      "path:#30a46c",
      "text:1",
      "text:2",
      `path:${template.cut.color}`,
      "text:Preview",
    ]);
    // Fill order: slot a (left) first.
    expect((document.items[1] as PathItem).matrix).toEqual([1, 0, 0, 1, 0, 0]);
    expect(document.items[9]).toMatchObject({ x: 20, y: 21.2, size: 4, color: "#9a9aa6", align: "center" });
    expect(document.title).toBe("Preview");

    const bare = templatePreviewDocument(template, { elements: false, cut: false });
    expect(bare.items).toEqual([]);
  });
});
