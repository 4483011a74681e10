// The print pipeline over a stand-in platform and renderer: the options record, the raster
// road with its resolution rules, the PDF road, and that full-size decodes are always let go.
import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { PrintOptionsDto } from "../platform/platform";
import type { Project } from "../projects/project";
import type { PageDocument } from "./pageDocument";
import { pdfFolder, pdfInfo, qpdfCheck } from "./pdfReaders.testing";

const events: string[] = [];
const platform = {
  kind: "desktop",
  printBackend: "cups",
  printRaster: vi.fn(),
  printPdf: vi.fn(),
  writeJson: vi.fn(),
};
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));
const releaseFullImages = vi.fn(() => events.push("release"));
vi.mock("../projects/photoLibrary", () => ({ releaseFullImages }));
const ensureOutlines = vi.fn(async (project: Project) => ({ ...project, name: project.name + " (traced)" }));
vi.mock("./ensureOutlines", () => ({ ensureOutlines }));
const layoutPageDocuments = vi.fn();
vi.mock("./pageDocuments", () => ({ layoutPageDocuments }));

/** A canvas stand-in that encodes to a blob naming its size, as the Node tests have no canvas. */
function fakeCanvas(width: number, height: number) {
  return {
    width,
    height,
    convertToBlob: async ({ type }: { type: string }) => new Blob([`${width}x${height}`], { type }),
  };
}
const renderPageToCanvas = vi.fn(async (document: PageDocument, dpi: number, _options?: unknown) => {
  events.push(`render ${document.title}`);
  return fakeCanvas(Math.round((document.width / 25.4) * dpi), Math.round((document.height / 25.4) * dpi));
});
vi.mock("./renderer", () => ({ renderPageToCanvas }));

const pipeline = await import("./printPipeline");
const { useAppStore } = await import("../app/store");
const initialApp = useAppStore.getState();

const folder = pdfFolder();
afterAll(() => folder.remove());

function sheet(title: string, width = 210, height = 297): PageDocument {
  return {
    width,
    height,
    title,
    items: [{ kind: "path", path: [{ t: "M", x: 10, y: 10 }, { t: "L", x: 100, y: 10 }], stroke: { color: "#000000", width: 0.2 } }],
  };
}

const request = { printer: "office", copies: 1, jobName: "Magnets", calibration: null };
const quality = { dpi: 300, jpegQuality: 0.9 };
const sentOptions = (): PrintOptionsDto => (platform.printBackend === "gdi" ? platform.printRaster : platform.printPdf).mock.calls[0].at(-1);

beforeEach(() => {
  events.length = 0;
  platform.printBackend = "cups";
  platform.printRaster.mockReset().mockResolvedValue("41");
  platform.printPdf.mockReset().mockImplementation(async () => {
    events.push("print");
    return "42";
  });
  releaseFullImages.mockClear();
  renderPageToCanvas.mockClear();
  layoutPageDocuments.mockReset();
  useAppStore.setState({ ...initialApp, settings: { ...initialApp.settings, printerPrefs: {} } }, true);
});

describe("printPages", () => {
  it("refuses an empty job", async () => {
    await expect(pipeline.printPages([], request, quality)).rejects.toThrow("Nothing to print.");
  });

  it.each([
    [0, 1],
    [2.6, 3],
    [1500, 999],
    [Number.NaN, 1],
  ])("sends copies %s as %s", async (copies, sent) => {
    await pipeline.printPages([sheet("one")], { ...request, copies }, quality);
    expect(sentOptions().copies).toBe(sent);
  });

  it("describes the job by the first sheet's size and media", async () => {
    await pipeline.printPages([sheet("one", 101.6, 152.4), sheet("two")], { ...request, extraOptions: ["InputSlot=Rear"] }, quality);
    expect(sentOptions()).toEqual({
      printer: "office",
      copies: 1,
      jobName: "Magnets",
      paperWMm: 101.6,
      paperHMm: 152.4,
      media: "4x6",
      extraOptions: ["InputSlot=Rear"],
    });
  });

  it("prints one PDF of every sheet where the system takes PDF, letting decodes go before printing", async () => {
    const calibration = { scaleX: 1.01, scaleY: 1, offsetX: 0.5, offsetY: 0 };
    const progress = vi.fn();
    const jobId = await pipeline.printPages([sheet("one"), sheet("two", 297, 210)], { ...request, calibration, onProgress: progress }, quality);
    expect(jobId).toBe("42");
    expect(events).toEqual(["release", "print"]);
    expect(renderPageToCanvas).not.toHaveBeenCalled();
    const [bytes, options] = platform.printPdf.mock.calls[0];
    expect(options.media).toBe("A4");
    const path = folder.save("job.pdf", bytes);
    qpdfCheck(path);
    const info = pdfInfo(path);
    expect(info.pageSizes).toEqual(["595.276 x 841.89", "841.89 x 595.276"]);
    expect(info.fields.Title).toBe("Magnets");
  });

  it("answers null when the host gives no job id", async () => {
    platform.printPdf.mockResolvedValue(null);
    expect(await pipeline.printPages([sheet("one")], request, quality)).toBeNull();
  });

  describe("on a system that prints pictures", () => {
    beforeEach(() => {
      platform.printBackend = "gdi";
    });

    it.each([
      ["the layout's resolution", 450, {}, {}, 450],
      ["at least 150 dpi", 100, {}, {}, 150],
      ["at most 600 dpi", 1200, {}, {}, 600],
      ["the resolution asked for", 300, { rasterDpi: 600 }, {}, 600],
      ["the printer's saved resolution", 450, {}, { office: { extraOptions: [], rasterDpi: 300 } }, 300],
    ])("renders at %s", async (_case, layoutDpi, extra, printerPrefs, expected) => {
      useAppStore.setState({ settings: { ...initialApp.settings, printerPrefs } });
      await pipeline.printPages([sheet("one")], { ...request, ...extra }, { ...quality, dpi: layoutDpi });
      expect(renderPageToCanvas.mock.calls[0][1]).toBe(expected);
      expect(platform.printRaster.mock.calls[0][1]).toBe(expected);
    });

    it("sends one PNG per sheet, rendered with the calibration, and releases each canvas", async () => {
      const calibration = { scaleX: 1, scaleY: 0.99, offsetX: 0, offsetY: 1 };
      const progress = vi.fn();
      const jobId = await pipeline.printPages([sheet("one"), sheet("two")], { ...request, calibration, onProgress: progress }, quality);
      expect(jobId).toBe("41");
      expect(renderPageToCanvas.mock.calls.map((call) => call[2])).toEqual([
        { calibration, signal: undefined },
        { calibration, signal: undefined },
      ]);
      const [pictures, dpi, options] = platform.printRaster.mock.calls[0];
      expect(dpi).toBe(300);
      expect(pictures.map((p: Blob) => p.type)).toEqual(["image/png", "image/png"]);
      expect(await pictures[0].text()).toBe("2480x3508");
      expect(options.media).toBe("A4");
      expect(progress.mock.calls).toEqual([[1, 2], [2, 2]]);
      const canvas = await renderPageToCanvas.mock.results[0].value;
      expect([canvas.width, canvas.height]).toEqual([1, 1]);
      expect(events).toEqual(["render one", "render two", "release"]);
    });

    it("passes a render failure on and still lets the decodes go", async () => {
      renderPageToCanvas.mockRejectedValueOnce(new DOMException("Render cancelled", "AbortError"));
      await expect(pipeline.printPages([sheet("one")], request, quality)).rejects.toThrow("Render cancelled");
      expect(releaseFullImages).toHaveBeenCalled();
      expect(platform.printRaster).not.toHaveBeenCalled();
    });
  });
});

function project(fields: Partial<Project["output"]> = {}): Project {
  return {
    name: "Fridge magnets",
    output: { cutLines: true, dpi: 300, jpegQuality: 0.85, ...fields },
  } as unknown as Project;
}

describe("printLayout", () => {
  it("prints the traced layout's selected sheets with cut lines as printed lines", async () => {
    layoutPageDocuments.mockReturnValue([sheet("one")]);
    const context = { reference: "#1001" };
    const jobId = await pipeline.printLayout(project({ cutAs: "spot" }), { ...request, pages: [1], context });
    expect(jobId).toBe("42");
    const [traced, options] = layoutPageDocuments.mock.calls[0];
    expect(traced.name).toBe("Fridge magnets (traced)");
    expect(options).toEqual({ pages: [1], cutLines: true, cutAs: "line", dpi: 300, context });
  });

  it("fetches photos for the raster resolution and honours the request's cut-line choice", async () => {
    platform.printBackend = "gdi";
    layoutPageDocuments.mockReturnValue([sheet("one")]);
    await pipeline.printLayout(project({ dpi: 150 }), { ...request, rasterDpi: 600, cutLines: false });
    expect(layoutPageDocuments.mock.calls[0][1]).toMatchObject({ cutLines: false, dpi: 600 });
    expect(renderPageToCanvas.mock.calls[0][1]).toBe(600);
  });

  it("lets the decodes go when the sheets cannot be built", async () => {
    layoutPageDocuments.mockImplementation(() => {
      throw new Error("broken");
    });
    await expect(pipeline.printLayout(project(), request)).rejects.toThrow("broken");
    expect(releaseFullImages).toHaveBeenCalled();
  });
});

describe("renderLayoutPdf", () => {
  it("writes the selected sheets at the layout's resolution unless told otherwise", async () => {
    layoutPageDocuments.mockReturnValue([sheet("one"), sheet("two")]);
    const bytes = await pipeline.renderLayoutPdf(project(), { pages: [0, 2], cutLines: false, cutAs: "spot" });
    expect(layoutPageDocuments.mock.calls[0][1]).toEqual({ pages: [0, 2], cutLines: false, cutAs: "spot", dpi: 300, context: undefined });
    const info = pdfInfo(folder.save("layout.pdf", bytes));
    expect(info.fields.Title).toBe("Fridge magnets (traced)");
    expect(info.fields.Pages).toBe("2");
    expect(releaseFullImages).toHaveBeenCalled();
  });
});
