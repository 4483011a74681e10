// Page documents drawn for real in Chromium: a sheet with a photo slot, page elements and cut
// lines written as PDF and read back with poppler; and the workspace's slot canvas mounted with
// React, loading its photo's working copy.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startWebHarness, withModule, type WebHarness } from "../e2e/web/harness";
import { pdfFolder, qpdfCheck, renderPage } from "./pdfReaders.testing";

const KIT = "/output/pageDocuments.testing.tsx";
let harness: WebHarness;
const folder = pdfFolder();
beforeAll(async () => {
  harness = await startWebHarness();
});
afterAll(async () => {
  await harness?.close();
  folder.remove();
});

async function kitPage(): Promise<Page> {
  const page = await harness.newPage();
  await withModule(page, KIT, async (m) => {
    await m.initPlatform();
  });
  return page;
}

it("writes a sheet whose photo, picture element and raster text are drawn by the real slot and element drawing", async () => {
  const page = await kitPage();
  const base64 = await withModule(page, KIT, async (m) => {
    const red = await m.blobToDataUrl(await m.solidPicture(20, 20, "#ff0000"));
    const template = {
      ...m.makeTemplate({
        name: "Sheet",
        page: { width: 100, height: 100 },
        slots: [{ id: "s1", x: 10, y: 10, w: 40, h: 40, rotation: 0, shape: { kind: "circle" } }],
        cut: { style: "outline", color: "#00ff00", width: 1 },
      }),
      elements: [
        m.newImageElement({ id: "logo", src: red, pxW: 20, pxH: 20, x: 60, y: 10, w: 30, h: 30 }),
        m.newTextElement({ id: "cjk", text: "東京東京", x: 75, y: 70, size: 24, color: "#000000" }),
      ],
    };
    const meta = { id: "img_blue", name: "blue.png", width: 400, height: 400, bytes: 1, mime: "image/png", addedAt: 0 };
    const asked: number[] = [];
    const images = {
      get: async (_id: string, px: number) => {
        asked.push(px);
        return { source: m.solidCanvas(400, 400, "#0000ff"), width: 400, height: 400 };
      },
    };
    const content = { ...m.emptySlotContent(), imageId: "img_blue" };
    const document = m.buildPageDocument(template, { id: "pg", contents: { s1: content } }, { images, imageMeta: { img_blue: meta }, cutLines: true, dpi: 150 });
    const bytes = await m.writePdf([document], { dpi: 150, jpegQuality: 0.92, title: "Sheet" });
    return { pdf: m.bytesToBase64(bytes), asked };
  });
  expect(base64.asked).toEqual([Math.ceil(400 * ((150 / 25.4) / 10))]);
  const path = folder.save("sheet.pdf", Buffer.from(base64.pdf, "base64"));
  qpdfCheck(path);
  const sheet = renderPage(path, 1, 100);
  const at = (xMm: number, yMm: number) => sheet.at((xMm * 100) / 25.4, (yMm * 100) / 25.4);
  const near = (rgb: number[], expected: number[]) => rgb.every((v, i) => Math.abs(v - expected[i]) < 40);
  expect(near(at(30, 30), [0, 0, 255])).toBe(true); // the photo inside the circle
  expect(at(11, 11)).toEqual([255, 255, 255]); // clipped off outside the circle
  expect(near(at(30, 10), [0, 255, 0])).toBe(true); // the cut line on top of the circle
  expect(near(at(75, 25), [255, 0, 0])).toBe(true); // the picture element
  // The raster text: dark pixels somewhere on its line.
  let dark = 0;
  for (const y of [67, 69, 71]) for (let x = 55; x < 95; x += 0.5) if (at(x, y)[0] < 100) dark++;
  expect(dark).toBeGreaterThan(5);
});

describe("SlotCanvas", () => {
  const slot = { id: "s1", x: 10, y: 5, w: 50, h: 50, rotation: 0, shape: { kind: "rect" } };

  it("sizes and places its canvas from the zoom, capped at 2400 px, turned about the slot centre", async () => {
    const page = await kitPage();
    const result = await withModule(page, KIT, async (m, s) => {
      const style = m.defaultTextStyle;
      const small = m.mountSlotCanvas({ slot: { ...s, rotation: 30 }, content: null, bleed: 1, textStyle: style, k: 2 });
      const big = m.mountSlotCanvas({ slot: s, content: null, bleed: 0, textStyle: style, k: 80 });
      const c = small.canvas()!;
      return {
        small: [c.width, c.height, c.style.left, c.style.top, c.style.width, c.style.transform, c.style.transformOrigin],
        big: [big.canvas()!.width, big.canvas()!.height],
        loading: small.loading(),
      };
    }, slot);
    expect(result.small).toEqual([104, 104, "18px", "8px", "104px", "rotate(30deg)", "52px 52px"]);
    expect(result.big).toEqual([2400, 2400]);
    expect(result.loading).toBe(false);
  });

  it("draws without the photo while its working copy loads, then with it", async () => {
    const page = await kitPage();
    const result = await withModule(page, KIT, async (m, s) => {
      const style = m.defaultTextStyle;
      await m.registerSolidPhoto("img_b", 300, "#0000ff");
      const content = { ...m.emptySlotContent(), imageId: "img_b", background: "#00ff00" };
      const mounted = m.mountSlotCanvas({ slot: s, content, bleed: 0, textStyle: style, k: 2 });
      const before = { loading: mounted.loading(), centre: mounted.pixel(50, 50) };
      await m.workingCopy("img_b");
      await m.settle();
      return { before, after: { loading: mounted.loading(), centre: mounted.pixel(50, 50) } };
    }, slot);
    expect(result.before).toEqual({ loading: true, centre: [0, 255, 0, 255] });
    expect(result.after).toEqual({ loading: false, centre: [0, 0, 255, 255] });
  });

  it("ignores a photo that arrives after the slot changed or went away", async () => {
    const page = await kitPage();
    const result = await withModule(page, KIT, async (m, s) => {
      const style = m.defaultTextStyle;
      await m.registerSolidPhoto("img_b", 300, "#0000ff");
      const photoContent = { ...m.emptySlotContent(), imageId: "img_b" };
      const changed = m.mountSlotCanvas({ slot: s, content: photoContent, bleed: 0, textStyle: style, k: 2 });
      const gone = m.mountSlotCanvas({ slot: s, content: photoContent, bleed: 0, textStyle: style, k: 2 });
      changed.update({ slot: s, content: { ...m.emptySlotContent(), background: "#ff0000" }, bleed: 0, textStyle: style, k: 2 });
      gone.unmount();
      const errors: string[] = [];
      window.addEventListener("error", (event) => errors.push(event.message));
      await m.workingCopy("img_b");
      await m.settle();
      return { centre: changed.pixel(50, 50), loading: changed.loading(), errors };
    }, slot);
    expect(result).toEqual({ centre: [255, 0, 0, 255], loading: false, errors: [] });
  });
});
