// The photo library in Chromium: imports, the three sizes, the bounded caches, the
// store-before-register order and the decoding fallbacks' messages.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startWebHarness, withModule, type WebHarness } from "../e2e/web/harness";

const KIT = "/e2e/web/photoKit.ts";
let harness: WebHarness;

beforeAll(async () => {
  harness = await startWebHarness();
});
afterAll(async () => {
  await harness?.close();
});

/** A fresh page (empty storage, empty library) with the web platform ready. */
async function libraryPage(): Promise<Page> {
  const page = await harness.newPage();
  await withModule(page, KIT, async (m) => {
    await m.initPlatform();
  });
  return page;
}

describe("importImage", () => {
  it("gives a 6000 × 4000 JPEG a content id, a 1280 × 853 working copy and a 320 × 213 thumbnail", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const blob = await m.makePicture(6000, 4000, "image/jpeg");
      const { meta, duplicate } = await m.importImage(blob, "big.jpg");
      const copy = m.workingCopyNow(meta.id);
      let thumb = m.thumbnailUrl(meta.id);
      const stored = await m.getPlatform().getAsset(meta.id);
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", await blob.arrayBuffer()));
      const expectedId = "img_" + Array.from(digest.slice(0, 12), (b: number) => b.toString(16).padStart(2, "0")).join("");
      return {
        meta: { ...meta, addedAt: typeof meta.addedAt },
        sizeMatches: meta.bytes === blob.size && stored?.size === blob.size,
        expectedId,
        duplicate,
        copy: copy && [copy.source.width, copy.source.height, copy.width, copy.height],
        thumb: thumb && (await m.pictureSize(thumb)),
        ids: m.libraryImageIds(),
      };
    });
    expect(result.meta).toEqual({
      id: result.expectedId,
      name: "big.jpg",
      width: 6000,
      height: 4000,
      bytes: expect.any(Number),
      mime: "image/jpeg",
      addedAt: "number",
    });
    expect(result.meta.id).toMatch(/^img_[0-9a-f]{24}$/);
    expect(result.sizeMatches).toBe(true);
    expect(result.duplicate).toBe(false);
    expect(result.copy).toEqual([1280, 853, 6000, 4000]);
    expect(result.thumb).toEqual({ w: 320, h: 213 });
    expect(result.ids).toEqual([result.meta.id]);
  });

  it("returns the first record for the same bytes again and stores nothing new", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const platform = m.getPlatform();
      const put = platform.putAsset;
      let stores = 0;
      platform.putAsset = (...args: [string, Blob]) => {
        stores++;
        return put(...args);
      };
      const blob = await m.makePicture(40, 30, "image/png");
      const first = await m.importImage(blob, "a.png");
      const second = await m.importImage(new Blob([await blob.arrayBuffer()]), "renamed.png");
      return { first, second, stores };
    });
    expect(result.second).toEqual({ meta: result.first.meta, duplicate: true });
    expect(result.second.meta.name).toBe("a.png");
    expect(result.stores).toBe(1);
  });

  it("registers nothing when storing fails, so a retry stores the photo", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const platform = m.getPlatform();
      const put = platform.putAsset;
      platform.putAsset = async () => {
        throw new Error("No space left on device");
      };
      const blob = await m.makePicture(40, 30, "image/png");
      let failure = "";
      const version = m.imagesVersion();
      try {
        await m.importImage(blob, "a.png");
      } catch (error) {
        failure = (error as Error).message;
      }
      const afterFailure = { ids: m.libraryImageIds(), notified: m.imagesVersion() !== version };
      platform.putAsset = put;
      const retry = await m.importImage(blob, "a.png");
      const stored = await platform.getAsset(retry.meta.id);
      return { failure, afterFailure, duplicate: retry.duplicate, stored: stored?.size === blob.size };
    });
    expect(result).toEqual({
      failure: "No space left on device",
      afterFailure: { ids: [], notified: false },
      duplicate: false,
      stored: true,
    });
  });

  it.each([
    ["photo.heic", "photo.heic: HEIC photos aren't supported on this system — export them as JPEG first."],
    ["IMG_1.HEIF", "IMG_1.HEIF: HEIC photos aren't supported on this system — export them as JPEG first."],
    ["scan.tiff", "scan.tiff: TIFF isn't supported by this system's image engine — save it as PNG or JPEG."],
    ["broken.jpg", "broken.jpg: This image format could not be read."],
  ])("refuses an unreadable %s with a message naming it", async (name, message) => {
    const page = await libraryPage();
    const result = await withModule(
      page,
      KIT,
      async (m, fileName) => {
        try {
          await m.importImage(new Blob([new Uint8Array([1, 2, 3, 4])]), fileName);
          return null;
        } catch (error) {
          return { kind: (error as Error).name, message: (error as Error).message, ids: m.libraryImageIds() };
        }
      },
      name,
    );
    expect(result).toEqual({ kind: "ImageError", message, ids: [] });
  });

  it("converts HEIC through the host on macOS, storing the JPEG and removing the temporary file", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const jpeg = new Uint8Array(await (await m.makePicture(64, 48, "image/jpeg")).arrayBuffer());
      const platform = m.getPlatform();
      const calls: string[] = [];
      Object.assign(platform, {
        kind: "desktop",
        os: "macos",
        paths: async () => ({ data: "/data", temp: "/tmp/varnel/" }),
        writeFile: async (path: string) => void calls.push("write " + path),
        heicToJpeg: async (path: string) => (calls.push("convert " + path), jpeg),
        removeOwnFile: async (path: string) => void calls.push("remove " + path),
      });
      const { meta } = await m.importImage(new Blob([new Uint8Array([9, 9, 9])]), "cat.HEIC");
      const stored = await platform.getAsset(meta.id);
      return { meta, calls, storedSize: stored?.size, jpegSize: jpeg.length };
    });
    expect(result.meta).toMatchObject({ width: 64, height: 48, mime: "image/jpeg", bytes: result.jpegSize });
    expect(result.storedSize).toBe(result.jpegSize);
    const [write, convert, remove] = result.calls;
    expect(write).toMatch(/^write \/tmp\/varnel\/heic-\d+-[a-z0-9]+\.heic$/);
    expect(convert).toBe(write.replace("write", "convert"));
    expect(remove).toBe(write.replace("write", "remove"));
  });
});

describe("memory", () => {
  it("keeps only a bounded number of photo bytes and working copies once they are stored", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const count = Math.max(m.MAX_WORKING_COPIES, m.MAX_CACHED_PHOTOS) + 1;
      const ids: string[] = [];
      for (let i = 0; i < count; i++) {
        const { meta } = await m.importImage(await m.makePicture(48, 32, "image/png", { seed: i }), `p${i}.png`);
        ids.push(meta.id);
      }
      const platform = m.getPlatform();
      const get = platform.getAsset;
      const fetched: string[] = [];
      platform.getAsset = (id: string) => {
        fetched.push(id);
        return get(id);
      };
      const first = ids[0];
      const last = ids[ids.length - 1];
      const lastBytes = await m.getImageBlob(last);
      const firstBytes = await m.getImageBlob(first);
      const firstCopyCached = m.workingCopyNow(first) !== null;
      const lastCopyCached = m.workingCopyNow(last) !== null;
      const reloaded = await m.loadWorkingCopy(first);
      return {
        distinct: new Set(ids).size === count,
        fetched: fetched.map((id) => (id === first ? "first" : id === last ? "last" : "other")),
        bytesFound: Boolean(lastBytes && firstBytes),
        firstCopyCached,
        lastCopyCached,
        reloaded: reloaded && [reloaded.width, reloaded.height],
      };
    });
    expect(result).toEqual({
      distinct: true,
      fetched: ["first"],
      bytesFound: true,
      firstCopyCached: false,
      lastCopyCached: true,
      reloaded: [48, 32],
    });
  });

  it("holds at most three full decodes and lets them all go when output is done", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const ids: string[] = [];
      for (let i = 0; i < 4; i++) {
        ids.push((await m.importImage(await m.makePicture(30, 20, "image/png", { seed: i }), `f${i}.png`)).meta.id);
      }
      const urls: string[] = [];
      for (const id of ids) urls.push((await m.fullImage(id)).source.src);
      const afterFour = await Promise.all(urls.map(m.urlAlive));
      const again = await m.fullImage(ids[3]);
      const same = again.source.src === urls[3];
      m.releaseFullImages();
      const afterRelease = await Promise.all(urls.map(m.urlAlive));
      return { afterFour, same, afterRelease, unknown: await m.fullImage("img_000000000000000000000000") };
    });
    expect(result).toEqual({
      afterFour: [false, true, true, true],
      same: true,
      afterRelease: [false, false, false, false],
      unknown: null,
    });
  });
});

describe("getters", () => {
  it("chooses the working copy only when it is enough for the pixels asked", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const big = (await m.importImage(await m.makePicture(3000, 2000, "image/jpeg"), "big.jpg")).meta.id;
      const small = (await m.importImage(await m.makePicture(900, 600, "image/jpeg"), "small.jpg")).meta.id;
      const kind = async (id: string, px: number) => {
        const found = await m.imageSourceProvider.get(id, px);
        return found && [found.source instanceof HTMLImageElement ? "full" : "working", found.width, found.height];
      };
      return {
        big1200: await kind(big, 1200),
        big1300: await kind(big, 1300),
        small1200: await kind(small, 1200),
        small300: await kind(small, 300),
        unknown: await kind("img_000000000000000000000000", 100),
      };
    });
    expect(result).toEqual({
      big1200: ["working", 3000, 2000],
      big1300: ["full", 3000, 2000],
      small1200: ["full", 900, 600],
      small300: ["working", 900, 600],
      unknown: null,
    });
  });

  it("makes thumbnails on demand, tells subscribers, and corrects a record's size from the photo", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const platform = m.getPlatform();
      const id = "img_0123456789abcdef01234567";
      await platform.putAsset(id, await m.makePicture(800, 400, "image/png"));
      m.registerImage({ id, name: "wrong.png", width: 10, height: 10, bytes: 1, mime: "image/png", addedAt: 1 });
      let heard = 0;
      const stop = m.subscribeImages(() => heard++);
      const first = m.thumbnailUrl(id);
      const [a, b] = await Promise.all([m.loadWorkingCopy(id), m.loadWorkingCopy(id)]);
      while (!m.thumbnailUrl(id)) await new Promise((resolve) => setTimeout(resolve, 10));
      stop();
      const thumb = await m.pictureSize(m.thumbnailUrl(id));
      const missing = "img_ffffffffffffffffffffffff";
      m.registerImage({ id: missing, name: "gone.png", width: 5, height: 5, bytes: 1, mime: "image/png", addedAt: 1 });
      m.thumbnailUrl(missing);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return {
        first,
        shared: a === b,
        heard,
        thumb,
        record: await m.ensureImageMeta(id),
        missingThumb: m.thumbnailUrl(missing),
        unknownThumb: m.thumbnailUrl("img_000000000000000000000000"),
        missingBlob: await m.getImageBlob(missing),
      };
    });
    expect(result).toMatchObject({
      first: null,
      shared: true,
      heard: 1,
      thumb: { w: 320, h: 160 },
      record: { name: "wrong.png", width: 800, height: 400 },
      missingThumb: null,
      unknownThumb: null,
      missingBlob: null,
    });
  });

  it("makes a record from a stored photo the library did not know, and nothing for a missing one", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const id = "img_aaaaaaaaaaaaaaaaaaaaaaaa";
      const blob = await m.makePicture(70, 50, "image/webp");
      await m.getPlatform().putAsset(id, blob);
      const made = await m.ensureImageMeta(id, "order.webp");
      return {
        made: { ...made, addedAt: typeof made.addedAt, sizeOk: made.bytes === blob.size },
        ids: m.libraryImageIds(),
        missing: (await m.ensureImageMeta("img_bbbbbbbbbbbbbbbbbbbbbbbb")) ?? "nothing",
      };
    });
    expect(result).toEqual({
      made: { id: "img_aaaaaaaaaaaaaaaaaaaaaaaa", name: "order.webp", width: 70, height: 50, bytes: expect.any(Number),
        mime: "image/webp", addedAt: "number", sizeOk: true },
      ids: ["img_aaaaaaaaaaaaaaaaaaaaaaaa"],
      missing: "nothing",
    });
  });
});

describe("importElementImage", () => {
  it.each<[string, string, number, number, string, number, number]>([
    ["a 3000-pixel JPEG is kept as it is", "image/jpeg", 3000, 2000, "data:image/jpeg", 3000, 2000],
    ["a 4000-pixel JPEG is reduced to 3600", "image/jpeg", 4000, 1000, "data:image/jpeg", 3600, 900],
    ["a 3000-pixel PNG is reduced to 2400 and stays PNG", "image/png", 3000, 1500, "data:image/png", 2400, 1200],
    ["a small WebP becomes PNG", "image/webp", 200, 100, "data:image/png", 200, 100],
  ])("%s", async (_name, type, w, h, prefix, pxW, pxH) => {
    const page = await libraryPage();
    const result = await withModule(
      page,
      KIT,
      async (m, arg) => {
        const blob = await m.makePicture(arg.w, arg.h, arg.type);
        const picture = await m.importElementImage(blob, "art");
        const original = await new Promise<string>((resolve) => {
          const reader = new FileReader();
          reader.onload = () => resolve(reader.result as string);
          reader.readAsDataURL(blob);
        });
        return { ...picture, src: picture.src.slice(0, picture.src.indexOf(";")), unchanged: picture.src === original, size: await m.pictureSize(picture.src) };
      },
      { type, w, h },
    );
    expect(result).toMatchObject({ src: prefix, pxW, pxH, size: { w: pxW, h: pxH } });
    expect(result.unchanged).toBe(prefix === "data:image/jpeg" && pxW === w);
  });

  it("rasterises an SVG without a size from its viewBox, typed by its extension", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      const svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50"><rect width="100" height="50" fill="red"/></svg>';
      const picture = await m.importElementImage(new Blob([svg]), "logo.svg");
      return { prefix: picture.src.slice(0, 15), pxW: picture.pxW, pxH: picture.pxH, size: await m.pictureSize(picture.src) };
    });
    expect(result).toEqual({ prefix: "data:image/png;", pxW: 2400, pxH: 1200, size: { w: 2400, h: 1200 } });
  });
});

describe("outline tracing", () => {
  it("traces on the working copy, scales back to the photo's pixels and keeps the result", async () => {
    const page = await libraryPage();
    const result = await withModule(page, KIT, async (m) => {
      // 2560 px: the working copy is half size, so the outline must come back doubled.
      const { meta } = await m.importImage(await m.makeDisc(2560, 800), "disc.png");
      const outline = await m.traceImageOutline(meta.id);
      const again = await m.traceImageOutline(meta.id);
      const numbers = outline.d.match(/-?\d+(\.\d+)?/g).map(Number);
      const xs = numbers.filter((_: number, i: number) => i % 2 === 0);
      const ys = numbers.filter((_: number, i: number) => i % 2 === 1);
      const missing = await m.traceMissingOutlines({ [meta.id]: { ...meta, outline: undefined } }, [meta.id, "img_none"]);
      return {
        source: outline.source,
        box: [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)],
        cached: again === outline,
        missingIds: Object.keys(missing),
        missingHasOutline: Boolean(missing[meta.id]?.outline),
        unknown: await m.traceImageOutline("img_000000000000000000000000"),
      };
    });
    expect(result.source).toBe("alpha");
    const [minX, maxX, minY, maxY] = result.box;
    for (const [value, expected] of [[minX, 480], [maxX, 2080], [minY, 480], [maxY, 2080]]) {
      expect(Math.abs(value - expected)).toBeLessThan(8);
    }
    expect(result.cached).toBe(true);
    expect(result.missingIds).toHaveLength(1);
    expect(result.missingHasOutline).toBe(true);
    expect(result.unknown).toBeNull();
  });
});
