// Small fixtures shared by the layout tests: templates, photos and a stand-in packer.
import { makeTemplate, newGenerator, type Slot, type Template } from "../templates/template";
import type { ImageMeta } from "./imageMeta";
import { createProject, type PlacedItem, type Project } from "./project";
import type { StickerPacker } from "./stickerPacking";

export function slot(id: string, x: number, y: number, size = 40): Slot {
  return { id, x, y, w: size, h: size, rotation: 0, shape: { kind: "rect" } };
}

/** A 2 × 2 grid: s1 s2 on top, s3 s4 below. */
export function gridTemplate(): Template {
  return makeTemplate({
    id: "tpl_grid",
    name: "Grid",
    page: { width: 100, height: 100 },
    slots: [slot("s4", 50, 50), slot("s3", 0, 50), slot("s2", 50, 0), slot("s1", 0, 0)],
  });
}

export function packTemplate(changes: Partial<Template> = {}): Template {
  const gen = { ...newGenerator({ kind: "contour", border: 2 }, 30), arrangement: "pack" as const };
  return { ...makeTemplate({ id: "tpl_pack", name: "Stickers", page: { width: 100, height: 100 }, slots: [], gen }), ...changes };
}

export function photo(id: string, width = 1000, height = 800): ImageMeta {
  return { id, name: `${id}.jpg`, width, height, bytes: 1, mime: "image/jpeg", addedAt: 0 };
}

export function projectOn(template: Template, photoIds: string[] = []): Project {
  const project = createProject(template);
  for (const id of photoIds) project.images[id] = photo(id);
  return project;
}

/**
 * Puts `perSheet` stickers on a sheet, after those already there; a sticker larger than 100 mm
 * fits nowhere. Slot ids are "st<n>", counted over the whole call.
 */
export function fakePacker(perSheet: number): StickerPacker {
  return (_template, items, existingSheets) => {
    let n = 0;
    const sheets: PlacedItem[][] = existingSheets.map((sheet) => [...sheet]);
    let unplaced = 0;
    for (const item of items) {
      if ((item.content.size ?? 0) > 100) {
        unplaced++;
        continue;
      }
      let sheet = sheets.find((s) => s.length < perSheet);
      if (!sheet) sheets.push((sheet = []));
      sheet.push({ slot: slot(`st${++n}`, 0, 0, 30), content: item.content });
    }
    return { sheets, unplaced };
  };
}

/** Each page's contents as "slot:photo" texts, to compare whole layouts at a glance. */
export function pagesAt(project: Project): string[][] {
  return project.pages.map((page) => Object.entries(page.contents).map(([id, c]) => `${id}:${c.imageId ?? c.text?.text ?? ""}`));
}

let photoCounter = 0;

/** Bytes no other test uses, and the photo id they hash to. */
export async function uniquePhoto(): Promise<{ id: string; data: Uint8Array }> {
  const { contentHash } = await import("./imageDecode");
  const data = new TextEncoder().encode(`photo bytes ${++photoCounter} ${Math.random()}`);
  return { id: `img_${await contentHash(data)}`, data };
}

/** The record of a stored PNG photo. */
export function photoMeta(id: string, name: string, data: Uint8Array): ImageMeta {
  return { id, name, width: 640, height: 480, bytes: data.length, mime: "image/png", addedAt: 1000 };
}

/** A grid layout that fills every field of the record, showing photos `a` and `b`. */
export function everyFieldLayout(a: { id: string; data: Uint8Array }, b: { id: string; data: Uint8Array }): Project {
  const project = createProject(gridTemplate(), "Summer Fête 2\u2033");
  project.images[a.id] = {
    ...photoMeta(a.id, "a.png", a.data),
    outline: { d: "M0 0L10 0L10 10Z", holes: "M2 2L3 2L3 3Z", source: "alpha" },
    trace: { background: { x: 1, y: 2 }, tolerance: 40, holes: [{ x: 5, y: 5 }] },
  };
  project.images[b.id] = photoMeta(b.id, "b.png", b.data);
  const adjust = { fit: "contain" as const, zoom: 1.5, offsetX: 0.1, offsetY: -0.2, rotation: 90, flipH: true, flipV: false, brightness: 10, contrast: -5, saturation: 20 };
  project.pages[0].contents.s1 = {
    imageId: a.id,
    adjust,
    background: "#ff0000",
    text: { text: "Hello\nthere", style: { fontSize: 12, bold: true, color: "#112233" } },
    note: "order #1",
    size: 40,
  };
  project.pages.push({ id: "pg_second", contents: { s2: { imageId: b.id, adjust: { ...adjust }, background: null, text: null } } });
  project.bin = [{ imageId: a.id, quantity: 3, size: 25 }, { imageId: b.id, quantity: 1 }];
  project.output = { cutLines: false, cutAs: "spot", spotName: "CutContour", dpi: 600, jpegQuality: 0.8 };
  project.merge = { columns: ["name"], rows: [{ name: "Ann" }], pattern: "{{name}}" };
  project.productId = "prd_abc";
  project.createdAt = 42;
  return project;
}
