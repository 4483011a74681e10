// Which stickers become which files: grouping, names, sizes and the resolution stamp, over
// stand-in canvases (the pixels themselves are checked in the browser test).
import { beforeEach, expect, it, vi } from "vitest";
import type { ImageMeta } from "../projects/imageMeta";
import { createProject, emptySlotContent, type Project, type SlotContent } from "../projects/project";
import { makeTemplate, type Slot } from "../templates/template";

const canvases: { width: number; height: number }[] = [];
const drawn: { slot: string; flipH: boolean; pxPerMm: number; clip: boolean | undefined; bleed: number }[] = [];
// A PNG signature and header chunk: all that the resolution stamp needs to find its place.
const PNG_HEAD = new Uint8Array([
  0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0,
  0x1f, 0x15, 0xc4, 0x89,
]);
vi.mock("./canvas", () => ({
  createCanvas: (width: number, height: number) => {
    const canvas = { width, height };
    canvases.push({ ...canvas });
    return { canvas, context: { setTransform: vi.fn() } };
  },
  canvasToBlob: async () => new Blob([PNG_HEAD], { type: "image/png" }),
  releaseCanvas: (canvas: { width: number; height: number }) => Object.assign(canvas, { width: 1, height: 1 }),
}));
vi.mock("./slotDrawing", () => ({
  drawSlot: (_context: unknown, input: { slot: Slot; content: SlotContent; pxPerMm: number; clip?: boolean; bleed: number }) =>
    drawn.push({ slot: input.slot.id, flipH: input.content.adjust.flipH, pxPerMm: input.pxPerMm, clip: input.clip, bleed: input.bleed }),
}));
const releaseFullImages = vi.fn();
const imageSourceProvider = { get: vi.fn(async () => null) };
vi.mock("../projects/photoLibrary", () => ({ imageSourceProvider, releaseFullImages }));
vi.mock("./ensureOutlines", () => ({ ensureOutlines: async (project: Project) => project }));

const { stickerPngs } = await import("./stickerPngs");

const contour = { kind: "contour" as const, border: 0 };
const slot = (id: string, x: number, w = 50, h = 50, shape: Slot["shape"] = contour): Slot => ({ id, x, y: 10, w, h, rotation: 0, shape });

// A photo whose outline is its whole picture: the sticker is the slot's fitted rectangle.
function photo(id: string, name: string, width = 400, height = 400): ImageMeta {
  return { id, name, width, height, bytes: 1, mime: "image/png", addedAt: 0, outline: { d: `M0 0L${width} 0L${width} ${height}L0 ${height}Z`, source: "alpha" } };
}

const CAT = "img_0000000000000000000000ca";
const DOG = "img_0000000000000000000000d0";

function layout(sheets: Record<string, Partial<SlotContent> & { imageId: string | null }>[], images: ImageMeta[]): Project {
  const project = createProject(
    makeTemplate({ name: "Stickers", page: { width: 210, height: 297 }, slots: [slot("a", 10), slot("b", 70), slot("c", 130, 40, 20, { kind: "rect" })] }),
    "Fair",
  );
  project.images = Object.fromEntries(images.map((meta) => [meta.id, meta]));
  project.pages = sheets.map((contents, i) => ({
    id: `pg${i}`,
    contents: Object.fromEntries(
      Object.entries(contents).map(([slotId, fields]) => [
        slotId,
        { ...emptySlotContent(), ...fields, adjust: { ...emptySlotContent().adjust, ...fields.adjust } },
      ]),
    ),
  }));
  return project;
}

beforeEach(() => {
  canvases.length = 0;
  drawn.length = 0;
  releaseFullImages.mockClear();
  imageSourceProvider.get.mockClear();
});

it("makes one file for equal stickers on different sheets and another for the mirrored one", async () => {
  const project = layout(
    [
      { a: { imageId: CAT }, b: { imageId: CAT, adjust: { offsetX: 0.2 } as SlotContent["adjust"] } },
      { a: { imageId: CAT, adjust: { flipH: true } as SlotContent["adjust"] }, b: { imageId: DOG } },
    ],
    [photo(CAT, "Cat_x3.jpg"), photo(DOG, "My Dog.png", 400, 200)],
  );
  const progress = vi.fn();
  const files = await stickerPngs(project, [0, 1], 254, progress);
  expect(Object.keys(files)).toEqual(["cat 50x50mm x2.png", "cat 50x50mm x1.png", "my-dog 50x25mm x1.png"]);
  expect(progress.mock.calls).toEqual([[1, 3], [2, 3], [3, 3]]);
  // 10 pixels per mm, the canvas just covering the sticker (its smoothed cut reaches a hair
  // beyond the photo); the sticker clips itself to its cut.
  const near = (px: number) => expect.toSatisfy((value: number) => value >= px && value <= px + 1);
  expect(canvases).toEqual([
    { width: near(500), height: near(500) },
    { width: near(500), height: near(500) },
    { width: near(500), height: near(250) },
  ]);
  expect(drawn.map((d) => [d.slot, d.flipH, d.pxPerMm, d.clip, d.bleed])).toEqual([
    ["a", false, 10, true, 0],
    ["a", true, 10, true, 0],
    ["b", false, 10, true, 0],
  ]);
  expect(imageSourceProvider.get).toHaveBeenCalledWith(CAT, 400);
  // Stamped at 254 dpi: 10000 pixels per metre in the pHYs chunk right after the header.
  const stamped = files["cat 50x50mm x2.png"];
  expect(String.fromCharCode(...stamped.subarray(37, 41))).toBe("pHYs");
  expect(new DataView(stamped.buffer, stamped.byteOffset).getUint32(41)).toBe(10000);
  expect(releaseFullImages).toHaveBeenCalled();
});

it("counts only contour slots with a known photo on sheets that exist, in the order asked", async () => {
  const unknown = "img_00000000000000000000dead";
  const project = layout(
    [{ a: { imageId: unknown }, b: { imageId: null, background: "#ff0000" }, c: { imageId: CAT } }, { b: { imageId: DOG } }],
    [photo(CAT, "cat.png"), photo(DOG, "dog.png")],
  );
  expect(Object.keys(await stickerPngs(project, [7, 1, 0, -1]))).toEqual(["dog 50x50mm x1.png"]);
});

it.each([
  ["IMG 2041 x12.jpeg", "img-2041"],
  ["party-X4.png", "party"],
  ["x3.png", "x3"],
  ["***.png", "sticker"],
  ["archive.tar.gz", "archive.tar"],
])("names a sticker of %s with the stem %s", async (name, stem) => {
  const project = layout([{ a: { imageId: CAT } }], [photo(CAT, name, 400, 200)]);
  expect(Object.keys(await stickerPngs(project, [0]))).toEqual([`${stem} 50x25mm x1.png`]);
});

it("numbers stickers whose names would be the same", async () => {
  const twin = "img_0000000000000000000000c2";
  const project = layout([{ a: { imageId: CAT }, b: { imageId: twin } }], [photo(CAT, "cat.png"), photo(twin, "Cat.jpg")]);
  expect(Object.keys(await stickerPngs(project, [0]))).toEqual(["cat 50x50mm x1.png", "cat 50x50mm x1 (2).png"]);
});
