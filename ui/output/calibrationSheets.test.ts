// The calibration sheets written as PDF and read back with qpdf and poppler, and the
// wizard's print action over a stand-in platform.
import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { PageDocument, TextItem } from "./pageDocument";
import { pdfFolder, pdfInfo, qpdfCheck, renderPage, type Pixmap } from "./pdfReaders.testing";

const platform = {
  kind: "desktop" as "desktop" | "web",
  printBackend: "cups",
  viewPdf: vi.fn(),
  writeJson: vi.fn(),
};
vi.mock("../platform/platform", () => ({ getPlatform: () => platform }));
const printPages = vi.fn();
vi.mock("./printPipeline", () => ({ printPages }));

const sheets = await import("./calibrationSheets");
const { useAppStore } = await import("../app/store");
const initialApp = useAppStore.getState();

const folder = pdfFolder();
afterAll(() => folder.remove());

const A4 = { w: 210, h: 297 };
const LETTER = { w: 215.9, h: 279.4 };
// 10 pixels per millimetre.
const DPI = 254;

function texts(document: PageDocument): TextItem[] {
  return document.items.filter((item): item is TextItem => item.kind === "text");
}

/** Whether ink lies within a pixel of the point (thin lines are anti-aliased over two pixels). */
function dark(pixmap: Pixmap, xMm: number, yMm: number): boolean {
  for (const dx of [-1, 0, 1]) {
    for (const dy of [-1, 0, 1]) if (pixmap.at(xMm * 10 + dx, yMm * 10 + dy).every((value) => value < 160)) return true;
  }
  return false;
}

/** Columns (in mm, one decimal) along a row where the page is dark, between two x positions. */
function darkColumns(pixmap: Pixmap, yMm: number, fromMm: number, toMm: number): number[] {
  const found: number[] = [];
  for (let x = fromMm * 10; x <= toMm * 10; x++) if (pixmap.at(x, yMm * 10).some((v) => v < 160)) found.push(x / 10);
  return found;
}

async function renderedSheet(document: PageDocument, correction: Parameters<typeof sheets.calibrationPdf>[1], name: string) {
  const path = folder.save(name, await sheets.calibrationPdf([document], correction, document.title ?? ""));
  qpdfCheck(path);
  return { path, info: pdfInfo(path), pixels: renderPage(path, 1, DPI) };
}

describe("the calibration sheet", () => {
  it("is an exact-size page with the measured lines where the targets say", async () => {
    const document = sheets.calibrationSheet(A4.w, A4.h, { printer: "Office Laser", date: new Date(2026, 0, 5) });
    const { info, pixels } = await renderedSheet(document, null, "sheet.pdf");
    expect(info.pageSizes).toEqual(["595.276 x 841.89"]);
    expect(info.fields.Title).toBe("Varnel calibration sheet");
    // Line X at y 20 from x 20 to 190 with its end tick; line Y at x 20 down to 277.
    for (const x of [21, 60, 105, 189]) expect(dark(pixels, x, 20), `line X at ${x}`).toBe(true);
    for (const y of [30, 150, 276]) expect(dark(pixels, 20, y), `line Y at ${y}`).toBe(true);
    expect(dark(pixels, 190, 17)).toBe(true);
    expect(dark(pixels, 17, 277)).toBe(true);
    expect(dark(pixels, 195, 20)).toBe(false);
    // The 100 mm square's left side and the top margin ruler's ticks at 0..10 mm.
    expect(dark(pixels, 55, 148.5)).toBe(true);
    expect(dark(pixels, 63, 5)).toBe(true);
    expect(dark(pixels, 63, 5.5)).toBe(false);
  });

  it("names the paper, the printer and the targets of this paper", () => {
    const date = new Date(2026, 0, 5);
    const words = texts(sheets.calibrationSheet(LETTER.w, LETTER.h, { printer: "Office Laser", date })).map((t) => t.text);
    expect(words).toContain(`US Letter · Office Laser · ${date.toLocaleDateString()}`);
    expect(words).toContain("LINE X — measure from A to the end tick (should be 175.9 mm)");
    expect(words).toContain("LINE Y — measure from A to the end tick (should be 239.4 mm)");
    const unnamed = texts(sheets.calibrationSheet(LETTER.w, LETTER.h, { date })).map((t) => t.text);
    expect(unnamed).toContain(`US Letter · ${date.toLocaleDateString()}`);
    expect(texts(sheets.calibrationSheet(A4.w, A4.h, { date })).filter((t) => /^(2|4|6|8|10)$/.test(t.text))).toHaveLength(20);
  });
});

describe("the check sheet", () => {
  it("moves the lines by the inverse of the correction so that the printer puts them back", async () => {
    const correction = { scaleX: 1.01, scaleY: 0.99, offsetX: 1.5, offsetY: -2 };
    const { info, pixels } = await renderedSheet(sheets.calibrationCheckSheet(A4.w, A4.h), correction, "check.pdf");
    expect(info.pageSizes).toEqual(["595.276 x 841.89"]);
    expect(info.fields.Title).toBe("Varnel calibration check");
    // Drawn where scale × drawn + offset = 20 mm: line Y at x (20 - 1.5) ÷ 1.01, line X at y (20 + 2) ÷ 0.99.
    const lineY = darkColumns(pixels, 100, 15, 25);
    const centre = lineY.reduce((a, b) => a + b, 0) / lineY.length;
    expect(Math.abs(centre - 18.5 / 1.01)).toBeLessThan(0.15);
    expect(dark(pixels, 100, 22 / 0.99)).toBe(true);
    expect(dark(pixels, 100, 20)).toBe(false);
    const words = texts(sheets.calibrationCheckSheet(A4.w, A4.h)).map((t) => t.text);
    expect(words).toContain("Line X should be 170.0 mm, line Y 257.0 mm, and both lines 20 mm from the paper edges.");
  });
});

describe("printing a sheet from the wizard", () => {
  const base = { paperW: A4.w, paperH: A4.h, printerDisplayName: "Office Laser", correction: null };
  const correction = { scaleX: 1.002, scaleY: 1, offsetX: 0.4, offsetY: -0.3 };
  const lastToast = () => useAppStore.getState().toasts.at(-1);

  beforeEach(() => {
    platform.kind = "desktop";
    platform.viewPdf.mockReset().mockResolvedValue(undefined);
    printPages.mockReset().mockResolvedValue("17");
    useAppStore.setState({ ...initialApp, toasts: [], settings: { ...initialApp.settings, printerPrefs: {} } }, true);
  });

  it("prints the test sheet uncorrected with the printer's saved options", async () => {
    useAppStore.setState({
      settings: { ...initialApp.settings, printerPrefs: { laser: { extraOptions: ["MediaType=plain"], rasterDpi: 600 } } },
    });
    const sent = await sheets.printCalibrationSheet({ ...base, kind: "calibration", printer: "laser", correction, asPdf: false });
    expect(sent).toBe(true);
    const [documents, request, quality] = printPages.mock.calls[0];
    expect(documents[0].title).toBe("Varnel calibration sheet");
    expect(texts(documents[0]).some((t) => t.text.startsWith("A4 · Office Laser · "))).toBe(true);
    expect(request).toEqual({
      printer: "laser",
      copies: 1,
      jobName: "Varnel calibration",
      calibration: null,
      extraOptions: ["MediaType=plain"],
    });
    expect(quality).toEqual({ dpi: 300, jpegQuality: 0.92 });
    expect(lastToast()).toMatchObject({ kind: "success", title: "Calibration sheet sent to the printer" });
  });

  it("prints the check sheet with the wizard's correction", async () => {
    await sheets.printCalibrationSheet({ ...base, kind: "verify", printer: "laser", correction, asPdf: false });
    const [documents, request] = printPages.mock.calls[0];
    expect(documents[0].title).toBe("Varnel calibration check");
    expect(request).toMatchObject({ jobName: "Varnel calibration check", calibration: correction, extraOptions: [] });
    expect(lastToast()).toMatchObject({ kind: "success", title: "Check sheet sent to the printer" });
  });

  it.each([
    ["asked for", { printer: "laser", asPdf: true }, "desktop"],
    ["no printer chosen", { printer: "", asPdf: false }, "desktop"],
    ["in the browser", { printer: "laser", asPdf: false }, "web"],
  ] as const)("opens the PDF instead when %s", async (_case, choice, kind) => {
    platform.kind = kind;
    expect(await sheets.printCalibrationSheet({ ...base, kind: "calibration", ...choice, printerDisplayName: null })).toBe(true);
    expect(printPages).not.toHaveBeenCalled();
    const [bytes, name] = platform.viewPdf.mock.calls[0];
    expect(new TextDecoder().decode(bytes.subarray(0, 5))).toBe("%PDF-");
    expect(name).toBe("varnel-calibration.pdf");
    expect(lastToast()).toMatchObject({
      kind: "info",
      title: "Opened the PDF",
      message: 'Print it at 100% / "Actual size" with scaling turned off.',
    });
  });

  it("writes an any-printer test sheet and a corrected check sheet as PDF", async () => {
    await sheets.printCalibrationSheet({ ...base, kind: "calibration", printer: null, printerDisplayName: null, asPdf: true });
    const sheet = folder.save("any.pdf", platform.viewPdf.mock.calls[0][0]);
    expect(pdfInfo(sheet).fields.Title).toBe("Varnel calibration sheet");
    await sheets.printCalibrationSheet({ ...base, kind: "verify", printer: null, correction, asPdf: true });
    expect(platform.viewPdf.mock.calls[1][1]).toBe("varnel-calibration-check.pdf");
    expect(pdfInfo(folder.save("check.pdf", platform.viewPdf.mock.calls[1][0])).fields.Title).toBe("Varnel calibration check");
  });

  it("reports a failure and answers false", async () => {
    printPages.mockRejectedValue(new Error("Printer is offline"));
    expect(await sheets.printCalibrationSheet({ ...base, kind: "calibration", printer: "laser", asPdf: false })).toBe(false);
    expect(lastToast()).toMatchObject({ kind: "error", title: "Couldn't print the sheet", message: "Printer is offline" });
  });
});
