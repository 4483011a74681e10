import { afterAll, describe, expect, it } from "vitest";
import { rectPath } from "../templates/shapes";
import type { PageDocument, RasterItem } from "./pageDocument";
import { pdfFolder } from "./pdfReaders.testing";
import { pageDocumentSvg } from "./svgWriter";
import { flatPng, renderSvg, xmllintCheck } from "./svgReaders.testing";

const raster = (extra: Partial<RasterItem>): RasterItem => ({
  kind: "raster",
  key: "picture",
  matrix: [1, 0, 0, 1, 0, 0],
  box: { x: 0, y: 0, w: 10, h: 10 },
  photo: false,
  draw: () => {},
  ...extra,
});

function sampleDocument(): PageDocument {
  const green = `data:image/png;base64,${flatPng(4, 4, "#00ff00").toString("base64")}`;
  return {
    width: 100,
    height: 50,
    title: "Cats & dogs",
    items: [
      // A 20 × 10 rectangle drawn at (10, 10) through its matrix.
      { kind: "path", path: rectPath(0, 0, 20, 10), matrix: [1, 0, 0, 1, 10, 10], fill: "#0000ff" },
      { kind: "path", path: rectPath(40, 10, 20, 20), stroke: { color: "#e5484d", width: 0.15, dash: [1, 1], spot: "CutContour" } },
      { kind: "text", x: 50, y: 45, text: "No. <1> & \"best\"", size: 4, color: "#111111", align: "center", bold: true, rotation: 90 },
      { kind: "text", x: 5, y: 45, text: "left", size: 3, color: "#222222", align: "left", bold: false },
      // A picture element at (70, 10), 20 mm square, at half opacity.
      raster({ key: "logo", href: green, matrix: [2, 0, 0, 2, 70, 10], opacity: 0.5 }),
      raster({ key: "photo", photo: true }),
    ],
  };
}

describe("pageDocumentSvg", () => {
  const folder = pdfFolder();
  afterAll(() => folder.remove());

  it("writes paths, texts and pictures with a source, and leaves other rasters out", () => {
    const svg = pageDocumentSvg(sampleDocument());
    const lines = svg.split("\n");
    expect(lines.slice(0, 3)).toEqual([
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100mm" height="50mm" viewBox="0 0 100 50">',
      "<title>Cats &amp; dogs</title>",
    ]);
    expect(lines.slice(3)).toEqual([
      '<path d="M10 10L30 10L30 20L10 20Z" fill="#0000ff"/>',
      '<path d="M40 10L60 10L60 30L40 30Z" fill="none" stroke="#e5484d" stroke-width="0.15" stroke-dasharray="1 1"/>',
      '<text x="50" y="45" font-family="Helvetica, Arial, sans-serif" font-size="4" fill="#111111" text-anchor="middle"' +
        ' font-weight="bold" transform="rotate(90 50 45)">No. &lt;1&gt; &amp; &quot;best&quot;</text>',
      '<text x="5" y="45" font-family="Helvetica, Arial, sans-serif" font-size="3" fill="#222222" text-anchor="start">left</text>',
      expect.stringMatching(
        /^<image xlink:href="data:image\/png;base64,[A-Za-z0-9+/=]+" x="0" y="0" width="10" height="10" preserveAspectRatio="none" transform="matrix\(2 0 0 2 70 10\)" opacity="0.5"\/>$/,
      ),
      "</svg>",
      "",
    ]);
  });

  it("is read as XML and rendered at real size", () => {
    const path = folder.save("page.svg", new TextEncoder().encode(pageDocumentSvg(sampleDocument())));
    xmllintCheck(path);
    const picture = renderSvg(path, 10);
    expect([picture.width, picture.height]).toEqual([1000, 500]);
    expect(picture.at(200, 150)).toEqual([0, 0, 255]);
    // Half-opaque green over white.
    const [r, g, b] = picture.at(800, 200);
    expect(g).toBe(255);
    expect(r).toBeGreaterThan(120);
    expect(r).toBeLessThan(135);
    expect(b).toBe(r);
    // Inside the stroked-only rectangle the page stays white; the photo raster drew nothing at the origin.
    expect(picture.at(500, 200)).toEqual([255, 255, 255]);
    expect(picture.at(50, 50)).toEqual([255, 255, 255]);
  });

  it("names an untitled document and paints its background", () => {
    const svg = pageDocumentSvg({ width: 10, height: 10, items: [], background: "#ffeedd" });
    expect(svg).toContain("<title>Varnel</title>\n");
    expect(svg).toContain('<rect x="0" y="0" width="10" height="10" fill="#ffeedd"/>\n');
  });
});
