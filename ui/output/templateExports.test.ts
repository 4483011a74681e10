// Blank-template exports read back with qpdf, poppler, xmllint and librsvg.
import { afterAll, expect, it } from "vitest";
import { makeTemplate } from "../templates/template";
import { pdfFolder, pdfInfo, qpdfCheck, renderPage } from "./pdfReaders.testing";
import { renderSvg, xmllintCheck } from "./svgReaders.testing";
import { templateCutSvg, templatePdf, templateSvg } from "./templateExports";

const folder = pdfFolder();
afterAll(() => folder.remove());

// Two 50 mm circles on a 4 × 6 in card.
const template = makeTemplate({
  name: "Buttons & badges",
  page: { width: 101.6, height: 152.4 },
  slots: [
    { id: "a", x: 10, y: 10, w: 50, h: 50, rotation: 0, shape: { kind: "circle" } },
    { id: "b", x: 10, y: 80, w: 50, h: 50, rotation: 0, shape: { kind: "circle" } },
  ],
});

const isInk = (rgb: number[]) => rgb.some((value) => value < 200);

it("writes the preview as a one-page PDF at the template's size", async () => {
  const path = folder.save("template.pdf", await templatePdf(template, { cut: true }));
  qpdfCheck(path);
  const info = pdfInfo(path);
  expect(info.pageSizes).toEqual(["288 x 432"]);
  expect(info.fields.Title).toBe("Buttons & badges template");
  // 10 pixels per mm: the first circle's outline crosses its top at (35, 10) mm, its centre is blank.
  const page = renderPage(path, 1, 254);
  expect(isInk(page.at(350, 100)) || isInk(page.at(350, 101))).toBe(true);
  expect(isInk(page.at(350, 350))).toBe(false);
});

it("writes the preview and the cut lines as SVG at real size", () => {
  const preview = folder.save("template.svg", new TextEncoder().encode(templateSvg(template, { cut: true })));
  xmllintCheck(preview);
  const cut = templateCutSvg(template);
  expect(cut).toMatch(/width="101.6mm" height="152.4mm"/);
  const cutPath = folder.save("cut.svg", new TextEncoder().encode(cut));
  xmllintCheck(cutPath);
  const drawn = renderSvg(cutPath, 10);
  expect([drawn.width, drawn.height]).toEqual([1016, 1524]);
  expect(isInk(drawn.at(350, 100)) || isInk(drawn.at(350, 101))).toBe(true);
});
